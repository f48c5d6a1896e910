/*
 * Starts a compositor for a test, either the test compositor or sway behind a supervising script,
 * and keeps the names that clients need to reach it. For sway, the "serve" run prints the runtime
 * directory and the pid on a pipe, and a separate "ready" run takes these and reports the display
 * and the socket. Both kinds share stop(), which also cleans up after a start that failed halfway
 * and so has to cope with members not yet filled in.
 */
#include "tests/support/wayland/HeadlessCompositor.h"

#include "tests/support/wayland/ChildProcess.h"
#include "tests/support/wayland/TestCompositorLaunch.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace TeskTest {
namespace {

constexpr int stopGraceMs = 8000;

// At 1280x720 and scale 1.5 this gives --size 1280x720 --wallpaper --scale 1.5. A scale of exactly
// 1 adds no argument.
std::vector<std::string> optionArguments(const CompositorOptions& options) {
    std::ostringstream size;
    size << options.width << 'x' << options.height;
    // The tests see the wallpaper's colour where no window is.
    std::vector<std::string> args{"--size", size.str(), "--wallpaper"};
    if (options.scale != 1.0) {
        std::ostringstream scale;
        scale << options.scale;
        args.insert(args.end(), {"--scale", scale.str()});
    }
    if (options.secondOutput)
        args.push_back("--second-output");
    if (!options.hostDisplay.empty())
        args.insert(args.end(), {"--host", options.hostDisplay});
    return args;
}

// sway runs as another user (it refuses root): it must reach the socket.
void admitSway(const std::filesystem::path& display) {
    using std::filesystem::perms;
    // Execute permission lets others pass through the directory without listing it, and connecting
    // to a Unix socket takes write permission on the socket itself.
    std::filesystem::permissions(display.parent_path(), perms::others_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(display, perms::others_read | perms::others_write,
                                 std::filesystem::perm_options::add);
}

std::vector<std::string> scriptCommand(const std::string& mode,
                                       const std::vector<std::string>& args) {
    std::vector<std::string> argv{TESK_HEADLESS_SWAY_SCRIPT, mode};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::string valueOf(const std::string& output, const std::string& key) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // Matches the key only at the start of a line: for SWAYSOCK, the line "SWAYSOCK=/run/s"
        // gives "/run/s". An empty value is returned as it is; only a missing key throws.
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    throw std::runtime_error("headless compositor did not report " + key);
}

} // namespace

HeadlessCompositor::HeadlessCompositor(const CompositorOptions& options)
    : kind_(options.kind) {
    if (kind_ == CompositorKind::Test) {
        startTestCompositor(options);
        return;
    }
    // sway is its supervisor's child. Should the supervisor end without
    // reaping it, sway becomes this process's child rather than init's, so
    // that stop() can reap it before the test goes on.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    if (!options.hostDisplay.empty())
        admitSway(options.hostDisplay);
    const auto optionArgs = optionArguments(options);
    int readFd = -1;
    // lifelineFd_ is the write end of the script's standard input, held open for as long as the
    // compositor is to run.
    pid_ = spawnWithOutputPipe(scriptCommand("serve", optionArgs), readFd, &lifelineFd_);
    try {
        std::string dirLine;
        std::string pidLine;
        // The order is fixed: the directory line comes first, then the pid line. The pipe is
        // closed before the result is tested, so a failed start does not leak it.
        const bool started =
            readLine(readFd, dirLine) && readLine(readFd, pidLine);
        close(readFd);
        if (!started)
            throw std::runtime_error("headless compositor did not start");
        runtimeDir_ = valueOf(dirLine, "XDG_RUNTIME_DIR");
        const std::string swayPid = valueOf(pidLine, "COMPOSITOR_PID");
        // Stored before the readiness check, so that a failure from here on lets stop() deal with
        // sway as well.
        sway_ = ProcessHandle(std::stoi(swayPid));
        auto readyArgs = std::vector<std::string>{runtimeDir_, swayPid};
        // The ready run gets the directory and the pid, then the same options as the serve run.
        readyArgs.insert(readyArgs.end(), optionArgs.begin(), optionArgs.end());
        const auto ready = runProgram(scriptCommand("ready", readyArgs));
        if (ready.status != 0)
            throw std::runtime_error("headless compositor did not become ready");
        displayName_ = valueOf(ready.out, "WAYLAND_DISPLAY");
        swaySocket_ = valueOf(ready.out, "SWAYSOCK");
    } catch (...) {
        // An exception from the constructor means that the destructor will not run, so the
        // processes and the directory are cleaned up here.
        stop();
        throw;
    }
}

void HeadlessCompositor::startTestCompositor(const CompositorOptions& options) {
    // The launch results go into the members before the control connection is tried, so that
    // stop() can find them if it throws.
    const TestCompositorLaunch launch = launchTestCompositor(options);
    pid_ = launch.pid;
    lifelineFd_ = launch.lifelineFd;
    runtimeDir_ = launch.runtimeDir;
    displayName_ = launch.displayName;
    controlPath_ = launch.controlPath;
    try {
        control_ = std::make_unique<CompositorControl>(controlPath_);
        // The second output starts at the first one's width: with a width of 1280 the command ends
        // in "position 1280 0".
        if (options.secondOutput)
            control_->run("output add 1920x1080 position " + std::to_string(options.width) + " 0");
    } catch (...) {
        stop();
        throw;
    }
}

HeadlessCompositor::~HeadlessCompositor() {
    stop();
}

// Closing the lifeline gives the child the end of its input before stopChild sends SIGTERM. The
// runtime directory goes last, once the processes using it have been dealt with. The descriptor
// and the pid are reset to -1, which a further call skips.
void HeadlessCompositor::stop() {
    control_.reset();
    if (lifelineFd_ >= 0)
        close(lifelineFd_);
    lifelineFd_ = -1;
    stopChild(pid_, stopGraceMs);
    pid_ = -1;
    // The supervisor normally reaps sway before it ends; one it left behind
    // dies with it and is reaped here.
    sway_.killAndReap(std::chrono::milliseconds(stopGraceMs));
    if (!runtimeDir_.empty()) {
        // The error_code overload reports file system errors without throwing, which matters
        // because the destructor comes through here.
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir_, ignored);
    }
}

// Overwrites existing values and clears the other kind's variable, so that code which looks at
// these variables finds just one kind of compositor. The change affects the whole process and is
// not undone by stop().
void HeadlessCompositor::exportEnvironment() const {
    setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
    setenv("WAYLAND_DISPLAY", displayName_.c_str(), 1);
    if (kind_ == CompositorKind::Sway) {
        setenv("SWAYSOCK", swaySocket_.c_str(), 1);
        unsetenv("TESK_COMPOSITOR_CONTROL");
    } else {
        setenv("TESK_COMPOSITOR_CONTROL", controlPath_.c_str(), 1);
        unsetenv("SWAYSOCK");
    }
}

CompositorControl& HeadlessCompositor::control() {
    if (!control_)
        throw std::logic_error("only the test compositor has a control socket");
    return *control_;
}

std::string HeadlessCompositor::swaymsg(const std::string& command) const {
    return runSwaymsg({command});
}

std::string HeadlessCompositor::outputsJson() const {
    return runSwaymsg({"-t", "get_outputs"});
}

std::string HeadlessCompositor::runSwaymsg(const std::vector<std::string>& args) const {
    if (kind_ != CompositorKind::Sway)
        throw std::logic_error("swaymsg needs a compositor started with CompositorKind::Sway");
    // env sets the socket for this one command, so the call works without exportEnvironment() and
    // reaches this instance even when another one was exported.
    std::vector<std::string> argv{"env", "SWAYSOCK=" + swaySocket_, "swaymsg"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = runProgram(argv);
    if (result.status != 0)
        throw std::runtime_error("swaymsg failed: " + result.out);
    return result.out;
}

} // namespace TeskTest

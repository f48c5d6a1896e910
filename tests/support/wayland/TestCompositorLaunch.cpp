/*
 * Starts the test compositor as a child process and returns what a test needs to reach it and stop
 * it. A private runtime directory is made first, its path goes into the child's environment, and
 * two lines read from the child's output then supply the display name and the control path. After
 * success the caller holds the pid, the lifeline descriptor and the directory.
 */
#include "tests/support/wayland/TestCompositorLaunch.h"

#include "tests/support/wayland/ChildProcess.h"
#include "tests/support/wayland/HeadlessCompositor.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace TeskTest {
namespace {

constexpr int stopGraceMs = 5000;

std::string makeRuntimeDir() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp writes the final name over the X's, so it needs
    // this writable string.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tesk-compositor.XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a runtime directory for the test compositor");
    return pattern; // mkdtemp makes it 0700
}

std::vector<std::string> commandLine(const CompositorOptions& options, const std::string& dir) {
    std::ostringstream size;
    size << options.width << 'x' << options.height;
    std::ostringstream scale;
    scale << options.scale;
    std::vector<std::string> argv{"env",    "XDG_RUNTIME_DIR=" + dir, TESK_TEST_COMPOSITOR_PROGRAM,
                                  "--exit-with-stdin", "--size", size.str(), "--scale",
                                  scale.str()};
    if (!options.without.empty())
        argv.insert(argv.end(), {"--without", options.without});
    if (!options.globalVersions.empty())
        argv.insert(argv.end(), {"--global-version", options.globalVersions});
    if (options.screencopyDmabufOnly)
        argv.push_back("--screencopy-dmabuf-only");
    if (options.screencopyRedescribed)
        argv.push_back("--screencopy-redescribed");
    if (options.screencopyPicture)
        argv.push_back("--screencopy-picture");
    return argv;
}

std::string valueAfter(const std::string& line, const std::string& key) {
    // rfind at position 0 tests for a prefix: key WAYLAND_DISPLAY and line
    // WAYLAND_DISPLAY=wayland-1 give wayland-1.
    if (line.rfind(key + "=", 0) != 0)
        throw std::runtime_error("the test compositor said " + line + " instead of " + key);
    return line.substr(key.size() + 1);
}

} // namespace

TestCompositorLaunch launchTestCompositor(const CompositorOptions& options) {
    TestCompositorLaunch launch;
    launch.runtimeDir = makeRuntimeDir();
    int readFd = -1;
    try {
        launch.pid = spawnWithOutputPipe(commandLine(options, launch.runtimeDir), readFd,
                                         &launch.lifelineFd);
        std::string display;
        std::string control;
        // The order is fixed: the display line first, then the control line.
        const bool ready =
            readLine(readFd, display) && readLine(readFd, control);
        close(readFd);
        if (!ready)
            throw std::runtime_error("the test compositor did not start");
        launch.displayName = valueAfter(display, "WAYLAND_DISPLAY");
        launch.controlPath = valueAfter(control, "TESK_COMPOSITOR_CONTROL");
    } catch (...) {
        // Closing the child's standard input first lets --exit-with-stdin end it, before stopChild
        // is given the grace of 5000 ms.
        if (launch.lifelineFd >= 0)
            close(launch.lifelineFd);
        stopChild(launch.pid, stopGraceMs);
        // Failure to clean up must not replace the exception being rethrown.
        std::error_code ignored;
        std::filesystem::remove_all(launch.runtimeDir, ignored);
        throw;
    }
    return launch;
}

} // namespace TeskTest

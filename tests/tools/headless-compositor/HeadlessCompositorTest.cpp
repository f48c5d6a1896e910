#include "tests/support/wayland/HeadlessCompositor.h"

#include "tests/support/wayland/TestToplevel.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using TeskTest::CompositorOptions;
using TeskTest::HeadlessCompositor;

namespace {

// The pid of the compositor is the number in its IPC socket's name.
pid_t compositorPid(const HeadlessCompositor& compositor) {
    const std::string name = std::filesystem::path(compositor.swaySocket()).filename();
    const auto end = name.rfind(".sock");
    const auto begin = name.rfind('.', end - 1) + 1;
    return static_cast<pid_t>(std::stol(name.substr(begin, end - begin)));
}

// Gone, or a zombie waiting to be reaped by whoever inherited it.
bool processEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    return !(stat >> pidField >> name >> state) || state == "Z";
}

bool endsWithin(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!processEnded(pid)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

TEST(HeadlessCompositorTest, WindowFillsTheConfiguredOutput) {
    HeadlessCompositor compositor(CompositorOptions{.width = 800, .height = 600});
    compositor.exportEnvironment();
    TeskTest::TestToplevel window;
    window.fillWithShm(0xff336699);
    EXPECT_EQ(window.width(), 800);
    EXPECT_EQ(window.height(), 600);
}

TEST(HeadlessCompositorTest, ScaleAndSecondOutputAreApplied) {
    HeadlessCompositor compositor(CompositorOptions{.scale = 2.0, .secondOutput = true});
    const std::string outputs = compositor.outputsJson();
    EXPECT_NE(outputs.find("HEADLESS-2"), std::string::npos);
    EXPECT_NE(outputs.find("\"scale\": 2.0"), std::string::npos);
    EXPECT_NE(outputs.find("\"x\": 1280"), std::string::npos);
}

TEST(HeadlessCompositorTest, StoppingReapsTheProcessAndRemovesItsFolder) {
    std::string runtimeDir;
    pid_t pid = 0;
    {
        HeadlessCompositor compositor;
        runtimeDir = compositor.runtimeDir();
        pid = compositorPid(compositor);
        ASSERT_EQ(kill(pid, 0), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(runtimeDir));
    EXPECT_NE(kill(pid, 0), 0) << "the compositor was not reaped";
}

TEST(HeadlessCompositorTest, KilledTestTakesItsCompositorAlong) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t testProcess = fork();
    ASSERT_GE(testProcess, 0);
    if (testProcess == 0) {
        close(fds[0]);
        HeadlessCompositor compositor;
        const pid_t pid = compositorPid(compositor);
        (void)!write(fds[1], &pid, sizeof pid);
        pause(); // killed here: no destructor runs
        _exit(0);
    }
    close(fds[1]);
    pid_t compositor = 0;
    const bool reported = read(fds[0], &compositor, sizeof compositor) == sizeof compositor;
    close(fds[0]);
    kill(testProcess, SIGKILL);
    waitpid(testProcess, nullptr, 0);
    ASSERT_TRUE(reported);
    EXPECT_TRUE(endsWithin(compositor, std::chrono::seconds(10)));
}

TEST(HeadlessCompositorTest, FailedCommandThrows) {
    HeadlessCompositor compositor;
    EXPECT_THROW(compositor.swaymsg("no-such-command"), std::runtime_error);
}

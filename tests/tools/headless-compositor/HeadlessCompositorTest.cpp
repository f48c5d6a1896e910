/*
 * Starts real compositor processes through the fixture and checks how they end and whether they
 * apply the size, scale and outputs asked for. The lifetime cases run once for each kind and probe
 * the process that compositorPid() finds, which for sway differs from the fixture's own child. The
 * other cases read the result back through a window, sway's JSON or the test compositor's control
 * channel.
 */
#include "tests/support/wayland/HeadlessCompositor.h"

#include "tests/support/wayland/ProcessHandle.h"
#include "tests/support/wayland/TestToplevel.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

using TeskTest::CompositorKind;
using TeskTest::CompositorOptions;
using TeskTest::HeadlessCompositor;

namespace {

// The process that draws: sway's pid is the number in its IPC socket's
// name (the fixture's child is its supervisor); the test compositor is the
// fixture's child itself.
pid_t compositorPid(const HeadlessCompositor& compositor) {
    if (compositor.kind() == CompositorKind::Test)
        return compositor.pid();
    const std::string name = std::filesystem::path(compositor.swaySocket()).filename();
    const auto end = name.rfind(".sock");
    // The search starts just before ".sock" and finds the dot in front of the number. In
    // "sway-ipc.1000.4242.sock", end is 18 and begin 14, which gives 4242.
    const auto begin = name.rfind('.', end - 1) + 1;
    return static_cast<pid_t>(std::stol(name.substr(begin, end - begin)));
}

// A safety net: a compositor ends within moments of losing its test, but a
// sanitized one on a loaded machine can take seconds.
constexpr auto endLimit = std::chrono::seconds(30);

// Both compositors live and die the same way.
class CompositorLifetimeTest : public ::testing::TestWithParam<CompositorKind> {};

// The inner scope ends the fixture's life, so the folder name and the pid are copied out for the
// checks that follow.
TEST_P(CompositorLifetimeTest, StoppingReapsTheProcessAndRemovesItsFolder) {
    std::string runtimeDir;
    pid_t pid = 0;
    {
        HeadlessCompositor compositor({.kind = GetParam()});
        runtimeDir = compositor.runtimeDir();
        pid = compositorPid(compositor);
        // Signal 0 delivers nothing and only asks whether the process exists. A zombie still
        // counts as existing, so the failing call after the scope shows that the process was
        // reaped and not merely ended.
        ASSERT_EQ(kill(pid, 0), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(runtimeDir));
    EXPECT_NE(kill(pid, 0), 0) << "the compositor was not reaped";
}

// A forked child plays the test: it starts the compositor, sends its pid through the pipe and is
// then killed with SIGKILL, so no clean-up code of its own can stop the compositor.
TEST_P(CompositorLifetimeTest, KilledTestTakesItsCompositorAlong) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t testProcess = fork();
    ASSERT_GE(testProcess, 0);
    if (testProcess == 0) {
        close(fds[0]);
        HeadlessCompositor compositor({.kind = GetParam()});
        const pid_t pid = compositorPid(compositor);
        (void)!write(fds[1], &pid, sizeof pid);
        pause(); // killed here: no destructor runs
        _exit(0);
    }
    // While the parent held its own write end open, read() could not see end of file if the child
    // died without reporting.
    close(fds[1]);
    pid_t compositor = 0;
    const bool reported = read(fds[0], &compositor, sizeof compositor) == sizeof compositor;
    close(fds[0]);
    kill(testProcess, SIGKILL);
    waitpid(testProcess, nullptr, 0);
    // Checked only after the child has been killed and reaped, so a missing report leaves no child
    // behind.
    ASSERT_TRUE(reported);
    // The compositor was started by the child, not by this process, so waitpid() cannot be used on
    // it here.
    EXPECT_TRUE(TeskTest::ProcessHandle(compositor).endsWithin(endLimit));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CompositorLifetimeTest,
                         ::testing::Values(CompositorKind::Test, CompositorKind::Sway),
                         [](const auto& info) {
                             return info.param == CompositorKind::Test ? "Test" : "Sway";
                         });

TEST(HeadlessCompositorTest, SwayEndsWhenItsSupervisorIsKilled) {
    HeadlessCompositor compositor({.kind = CompositorKind::Sway});
    // The handle is taken while sway is running. The zero-length check then proves it is alive
    // before the kill; otherwise a sway that had already died would pass the test.
    const TeskTest::ProcessHandle sway(compositorPid(compositor));
    ASSERT_FALSE(sway.endsWithin(std::chrono::milliseconds(0)));
    kill(compositor.pid(), SIGKILL);
    EXPECT_TRUE(sway.endsWithin(endLimit));
}

TEST(HeadlessCompositorTest, SwayTilesAWindowOverTheWholeOutput) {
    HeadlessCompositor compositor({.width = 800, .height = 600, .kind = CompositorKind::Sway});
    // Must come before the window is made, because TestToplevel connects to the display named in
    // the environment.
    compositor.exportEnvironment();
    TeskTest::TestToplevel window;
    // On return the window has the compositor's size; 800x600 differs from the window's 640x480
    // fallback, so the fallback cannot pass for it.
    window.fillWithShm(0xff336699);
    EXPECT_EQ(window.width(), 800);
    EXPECT_EQ(window.height(), 600);
}

TEST(HeadlessCompositorTest, SwayScaleAndSecondOutputAreApplied) {
    HeadlessCompositor compositor(
        {.scale = 2.0, .secondOutput = true, .kind = CompositorKind::Sway});
    const std::string outputs = compositor.outputsJson();
    EXPECT_NE(outputs.find("HEADLESS-2"), std::string::npos);
    EXPECT_NE(outputs.find("\"scale\": 2.0"), std::string::npos);
    EXPECT_NE(outputs.find("\"x\": 1280"), std::string::npos);
}

TEST(HeadlessCompositorTest, FailedSwayCommandThrows) {
    HeadlessCompositor compositor({.kind = CompositorKind::Sway});
    // The kind is right and the command is not, hence a runtime_error; asking a kind for a control
    // it does not have gives a logic_error, as the next test shows.
    EXPECT_THROW(compositor.swaymsg("no-such-command"), std::runtime_error);
}

TEST(HeadlessCompositorTest, EachKindOffersOnlyItsOwnControl) {
    HeadlessCompositor test;
    EXPECT_THROW(test.swaymsg("nop"), std::logic_error);
    HeadlessCompositor sway({.kind = CompositorKind::Sway});
    EXPECT_THROW(sway.control(), std::logic_error);
}

TEST(HeadlessCompositorTest, TestCompositorAppliesScaleAndSecondOutput) {
    HeadlessCompositor compositor({.scale = 2.0, .secondOutput = true});
    auto& control = compositor.control();
    EXPECT_EQ(control.run("outputs").words(), (std::vector<std::string>{"HEADLESS-1", "HEADLESS-2"}));
    const auto first = control.run("output HEADLESS-1");
    EXPECT_EQ(first.number("scale"), 2.0);
    // Logical size is pixels divided by scale: 1280 / 2.0 = 640. The second output nevertheless
    // starts at x 1280, not at 640.
    EXPECT_EQ(first.integer("logical_width"), 640);
    EXPECT_EQ(control.run("output HEADLESS-2").integer("x"), 1280);
}

} // namespace

#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestToplevel.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>

using TeskTest::CompositorOptions;
using TeskTest::HeadlessCompositor;

namespace {

// The pid of the compositor is the number in its IPC socket's name.
pid_t compositorPid(const HeadlessCompositor& compositor)
{
    const std::string name = std::filesystem::path(compositor.swaySocket()).filename();
    const auto end = name.rfind(".sock");
    const auto begin = name.rfind('.', end - 1) + 1;
    return static_cast<pid_t>(std::stol(name.substr(begin, end - begin)));
}

} // namespace

TEST(HeadlessCompositorTest, WindowFillsTheConfiguredOutput)
{
    HeadlessCompositor compositor(CompositorOptions{.width = 800, .height = 600});
    compositor.exportEnvironment();
    TeskTest::TestToplevel window;
    window.fillWithShm(0xff336699);
    EXPECT_EQ(window.width(), 800);
    EXPECT_EQ(window.height(), 600);
}

TEST(HeadlessCompositorTest, ScaleAndSecondOutputAreApplied)
{
    HeadlessCompositor compositor(CompositorOptions{.scale = 2.0, .secondOutput = true});
    const std::string outputs = compositor.outputsJson();
    EXPECT_NE(outputs.find("HEADLESS-2"), std::string::npos);
    EXPECT_NE(outputs.find("\"scale\": 2.0"), std::string::npos);
    EXPECT_NE(outputs.find("\"x\": 1280"), std::string::npos);
}

TEST(HeadlessCompositorTest, StoppingReapsTheProcessAndRemovesItsFolder)
{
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

TEST(HeadlessCompositorTest, FailedCommandThrows)
{
    HeadlessCompositor compositor;
    EXPECT_THROW(compositor.swaymsg("no-such-command"), std::runtime_error);
}

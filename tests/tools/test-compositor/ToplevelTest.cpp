// Toplevels float where the compositor centres them, at their own size,
// and are described by the window query.
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestToplevel.h"

#include <gtest/gtest.h>

namespace TeskTest {
namespace {

// Opens ordinary windows and compares what the control socket says about them with what the client
// knows and what the output shows. The fixture exports the compositor's environment before a test
// makes its window. Each test then waits for the window to be mapped, because queries and pixels
// mean nothing before that.
class ToplevelTest : public ::testing::Test {
protected:
    ToplevelTest() { compositor_.exportEnvironment(); }

    HeadlessCompositor compositor_;
    CompositorControl& control_ = compositor_.control();
};

TEST_F(ToplevelTest, AWindowFloatsCentredAtItsOwnSize) {
    TestToplevel window("floating window");
    window.fillWithShm(0xff336699);
    // The escaped quotes keep the title with its space as one value.
    ASSERT_TRUE(control_.waitFor("mapped title=\"floating window\""));
    const auto info = control_.run("window title=\"floating window\"");
    EXPECT_EQ(info.text("role"), "toplevel");
    EXPECT_EQ(info.text("output"), "HEADLESS-1");
    EXPECT_EQ(info.integer("width"), window.width());
    EXPECT_EQ(info.integer("height"), window.height());
    // Half of the space left over: a window 640 wide would start at (1280 - 640) / 2 = 320.
    EXPECT_EQ(info.integer("x"), (1280 - window.width()) / 2);
    EXPECT_EQ(info.integer("y"), (720 - window.height()) / 2);
    EXPECT_EQ(info.integer("focused"), 1);
    EXPECT_EQ(control_.pixel(640, 360), 0x336699u);
    EXPECT_EQ(control_.run("focus").integer("keyboard"), info.integer("id"));
}

TEST_F(ToplevelTest, AMovedWindowShowsAtItsNewPlace) {
    TestToplevel window;
    window.fillWithShm(0xffcc3300);
    ASSERT_TRUE(control_.waitFor("mapped role=toplevel"));
    control_.run("window role=toplevel move 0 0");
    window.roundtrip();
    EXPECT_EQ(control_.pixel(1, 1), 0xcc3300u);
    // From x = 0 the window covers columns up to width - 1, so this one shows the background.
    EXPECT_EQ(control_.pixel(window.width() + 1, 1), 0x203040u);
}

TEST_F(ToplevelTest, ClosingAskedThroughTheSocketReachesTheClient) {
    TestToplevel window;
    window.fillWithShm(0xff00ff00);
    ASSERT_TRUE(control_.waitFor("mapped role=toplevel"));
    // The id selects the window as a role or title does, but stays exact when several would match.
    const auto id = control_.run("window role=toplevel").integer("id");
    control_.run("window " + std::to_string(id) + " close");
    EXPECT_TRUE(window.dispatchUntil([&] { return window.closeRequested(); }));
}

} // namespace
} // namespace TeskTest

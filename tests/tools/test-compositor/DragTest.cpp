// Data dragged in by the compositor is dropped into a window.
#include "tests/support/wayland/DropRecorder.h"
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestToplevel.h"

#include <gtest/gtest.h>

#include <optional>

namespace TeskTest {
namespace {

class DragTest : public ::testing::Test {
protected:
    // The window finds the compositor through the environment, so it can only be created after the
    // export. That is why the members are optional and filled here.
    DragTest() {
        compositor_.exportEnvironment();
        window_.emplace("drop target");
        drop_.emplace(window_->display());
        window_->fillWithShm(0xff606060);
    }

    HeadlessCompositor compositor_;
    CompositorControl& control_ = compositor_.control();
    std::optional<TestToplevel> window_;
    // Built on the window's display, so it is declared after window_ and destroyed before it.
    std::optional<DropRecorder> drop_;
};

TEST_F(DragTest, ADropHandsTheDataToTheWindow) {
    ASSERT_TRUE(control_.waitFor("mapped title=\"drop target\""));
    control_.run("pointer move 640 360");
    // A drag can only start while a button is held, and releasing that button later is the drop.
    control_.run("pointer button left press");
    control_.run("drag start \"dragged text\" text/plain text/uri-list");
    // The drop only counts once the window has accepted.
    ASSERT_TRUE(window_->dispatchUntil([&] { return drop_->accepted(); }));
    // Makes sure the compositor has handled the window's acceptance before it is asked about it.
    window_->roundtrip();
    ASSERT_TRUE(control_.waitFor("drag-accepted"));
    EXPECT_EQ(drop_->offeredTypes(), (std::vector<std::string>{"text/plain", "text/uri-list"}));
    control_.run("pointer button left release");
    ASSERT_TRUE(window_->dispatchUntil([&] { return drop_->hasDropped(); }));
    EXPECT_EQ(drop_->dropped(), "dragged text");
    ASSERT_TRUE(control_.waitFor("drag-finished"));
    // The result can still be read after the drag: it is no longer active, yet it keeps the
    // accepted type and action.
    const auto state = control_.run("drag");
    EXPECT_EQ(state.integer("active"), 0);
    EXPECT_EQ(state.integer("dropped"), 1);
    EXPECT_EQ(state.text("accepted"), "text/plain");
    EXPECT_EQ(state.text("action"), "copy");
}

// The same command without a press before it is refused with the reason, and no drag starts.
TEST_F(DragTest, ADragNeedsAHeldButton) {
    const auto answer = control_.ask("drag start text");
    EXPECT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "press a pointer button first; releasing it drops");
}

} // namespace
} // namespace TeskTest

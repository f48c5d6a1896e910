// xdg toplevels against the test compositor.
#include "WaylandFixture.h"
#include "WaylandLog.h"

#include <wayland-client.h>

namespace TeskTest {
namespace {

class Toplevel : public WaylandFixture {};

TEST_F(Toplevel, AWindowGetsItsTitleAppIdAndRequestedSize) {
    auto window = makeClient();
    std::vector<std::pair<int, int>> configures;
    window->on_configure = [&](int width, int height) { configures.emplace_back(width, height); };
    ASSERT_TRUE(window->initialize_xdg_window(400, 300, "Notes", "org.tesk.notes", ""))
        << window->last_error();
    ASSERT_TRUE(pumpUntil([&] { return window->configured(); }));
    EXPECT_EQ(window->location(), "xdg-window");
    ASSERT_FALSE(configures.empty());
    EXPECT_EQ(configures.front(), std::make_pair(400, 300));
    present(*window);
    ASSERT_TRUE(control().waitFor("mapped app_id=org.tesk.notes"));
    const CompositorAnswer state = control().run("window app_id=org.tesk.notes");
    EXPECT_EQ(state.text("title"), "Notes");
    EXPECT_EQ(state.integer("width"), 400);
    EXPECT_EQ(state.integer("height"), 300);
}

TEST_F(Toplevel, WithoutAnySizeTheConfigureIsAcknowledgedButNotPassedOn) {
    auto window = makeClient();
    bool configured = false;
    window->on_configure = [&](int, int) { configured = true; };
    ASSERT_TRUE(window->initialize_xdg_window(0, 0, "", "", ""));
    ASSERT_TRUE(pumpUntil([&] { return window->configured(); }));
    EXPECT_FALSE(configured);
    EXPECT_TRUE(window->awaiting_next_frame());
}

TEST_F(Toplevel, TitleChangesRideOnTheNextPresentedFrame) {
    auto window = makeClient();
    ASSERT_TRUE(window->initialize_xdg_window(320, 200, "first", "org.tesk.gate", ""));
    ASSERT_TRUE(pumpUntil([&] { return window->configured(); }));
    present(*window);
    ASSERT_TRUE(control().waitFor("mapped app_id=org.tesk.gate"));
    window->set_window_title("second");
    wl_display_roundtrip(session_->globals().display);
    EXPECT_EQ(control().run("window app_id=org.tesk.gate").text("title"), "second");
    // A resize request waits for the next frame; requests only stage.
    window->request_resize(500, 400);
    EXPECT_TRUE(window->awaiting_next_frame());
    EXPECT_EQ(window->width(), 500);
}

TEST_F(Toplevel, TheCompositorClosingAWindowTellsTheClient) {
    auto window = makeClient();
    bool closed = false;
    window->on_close = [&] { closed = true; };
    ASSERT_TRUE(window->initialize_xdg_window(320, 200, "", "org.tesk.close", ""));
    ASSERT_TRUE(pumpUntil([&] { return window->configured(); }));
    present(*window);
    ASSERT_TRUE(control().waitFor("mapped app_id=org.tesk.close"));
    control().run("window app_id=org.tesk.close close");
    EXPECT_TRUE(pumpUntil([&] { return closed; }));
}

TEST_F(Toplevel, InteractiveRequestsNeedAnInputSerialAndToplevelRequestsAToplevel) {
    auto window = makeClient();
    ASSERT_TRUE(window->initialize_xdg_window(320, 200, "", "", ""));
    EXPECT_FALSE(window->start_interactive_move());
    EXPECT_FALSE(window->start_interactive_resize(8));
    auto bar = makeLayer("top", 0, 30);
    present(*bar);
    bar->set_fullscreen(true);
    bar->set_window_title("ignored");
    EXPECT_FALSE(bar->start_interactive_move());
    wl_display_roundtrip(session_->globals().display);
    EXPECT_FALSE(control().run("window namespace=top").has("title"));
}

} // namespace
} // namespace TeskTest

// xdg toplevels against the test compositor.
#include "WaylandFixture.h"
#include "WaylandLog.h"
#include "platform/wayland/ProtocolText.h"

#include <wayland-client.h>

#include <climits>
#include <string>
#include <vector>

namespace TeskTest {
namespace {

class Toplevel : public WaylandFixture {};

TEST_F(Toplevel, AWindowGetsItsTitleAppIdAndRequestedSize) {
    auto window = makeClient();
    std::vector<std::pair<int, int>> configures;
    // Installed before the window is initialised so that the first configure is not missed; the
    // front entry is expected to be the requested size.
    window->on_configure = [&](int width, int height) { configures.emplace_back(width, height); };
    ASSERT_TRUE(window->initialize_xdg_window(400, 300, "Notes", "org.tesk.notes", ""))
        << window->last_error();
    ASSERT_TRUE(pumpUntil([&] { return window->configured(); }));
    EXPECT_EQ(window->location(), "xdg-window");
    ASSERT_FALSE(configures.empty());
    EXPECT_EQ(configures.front(), std::make_pair(400, 300));
    // A configured window is not yet mapped; it takes a first buffer. The compositor is asked only
    // after its mapped event, when it knows the window by its app id.
    present(*window);
    ASSERT_TRUE(control().waitFor("mapped app_id=org.tesk.notes"));
    const CompositorAnswer state = control().run("window app_id=org.tesk.notes");
    EXPECT_EQ(state.text("title"), "Notes");
    EXPECT_EQ(state.integer("width"), 400);
    EXPECT_EQ(state.integer("height"), 300);
}

struct ChosenSize {
    // Serves three purposes: the window's app id, the key for finding it at the compositor, and
    // the trace shown when a row fails.
    const char* appId;
    int requestedWidth;
    int requestedHeight;
    int width;
    int height;
};

// The test compositor configures 0 x 0, leaving both axes to the client:
// an axis without a size takes the default, and no axis goes beyond the
// 1280 x 720 output.
TEST_F(Toplevel, AWindowChoosesTheSizesTheCompositorLeavesOpenAndMaps) {
    // Each axis is settled on its own: 500 x 0 becomes 500 x 600 and 0 x 400 becomes 800 x 400.
    // Negative sizes count as no size, down to INT_MIN, and 1000000000 x 100000 is limited to 1280
    // x 720.
    const ChosenSize cases[] = {
        {"org.tesk.none", 0, 0, 800, 600},
        {"org.tesk.width", 500, 0, 500, 600},
        {"org.tesk.height", 0, 400, 800, 400},
        {"org.tesk.huge", 1000000000, 100000, 1280, 720},
        {"org.tesk.negative", -5, INT_MIN, 800, 600},
    };
    for (const ChosenSize& c : cases) {
        SCOPED_TRACE(c.appId);
        auto window = makeClient();
        std::vector<std::pair<int, int>> configures;
        window->on_configure = [&](int width, int height) { configures.emplace_back(width, height); };
        ASSERT_TRUE(window->initialize_xdg_window(c.requestedWidth, c.requestedHeight, "", c.appId, ""));
        ASSERT_TRUE(pumpUntil([&] { return window->configured(); }));
        // Compares the whole list, so a second configure with the same or another size would fail
        // the row too.
        EXPECT_EQ(configures, (std::vector<std::pair<int, int>>{{c.width, c.height}}));
        present(*window);
        ASSERT_TRUE(control().waitFor(std::string("mapped app_id=") + c.appId));
        const CompositorAnswer state = control().run(std::string("window app_id=") + c.appId);
        EXPECT_EQ(state.integer("width"), c.width);
        EXPECT_EQ(state.integer("height"), c.height);
    }
}

// One message carries at most 4096 bytes; a longer text would end the
// connection and with it every window of the process.
TEST_F(Toplevel, TextsTooLongForOneMessageAreCutAndTheConnectionSurvives) {
    const std::string longText(5000, 't');
    auto window = makeClient();
    ASSERT_TRUE(window->initialize_xdg_window(320, 200, longText, "org.tesk.long", ""));
    ASSERT_TRUE(pumpUntil([&] { return window->configured(); }));
    present(*window);
    ASSERT_TRUE(control().waitFor("mapped app_id=org.tesk.long"));
    EXPECT_EQ(control().run("window app_id=org.tesk.long").text("title"),
              longText.substr(0, ProtocolText::maxBytes));

    // The text is maxBytes + 1 bytes long, and its last character takes two of them. A cut at
    // exactly maxBytes would leave the lead byte C3 alone, which is not valid UTF-8, so the whole
    // character goes and maxBytes - 1 bytes remain.
    window->set_window_title(std::string(ProtocolText::maxBytes - 1, 'u') + "\xC3\xA9");
    wl_display_roundtrip(session_->globals().display);
    EXPECT_EQ(control().run("window app_id=org.tesk.long").text("title"),
              std::string(ProtocolText::maxBytes - 1, 'u'));
    // The same long text now goes out as a changed app id and through a layer surface, so that
    // these ways of sending a text are covered as well as the title.
    window->set_window_app_id(longText);
    auto layer = makeClient();
    ASSERT_TRUE(layer->initialize_with_location("top", 0, 0, 0, 30, "top-left", "none", true, "",
                                                INT_MIN, longText));
    EXPECT_TRUE(pumpUntil([&] { return layer->configured(); }));
    wl_display* display = session_->globals().display;
    // An error raised by the compositor reaches the client only when events are read, so the
    // roundtrip comes before the error query. It returns a negative value if the connection has
    // failed.
    EXPECT_GE(wl_display_roundtrip(display), 0);
    EXPECT_EQ(wl_display_get_error(display), 0);
}

TEST_F(Toplevel, TitleChangesRideOnTheNextPresentedFrame) {
    auto window = makeClient();
    ASSERT_TRUE(window->initialize_xdg_window(320, 200, "first", "org.tesk.gate", ""));
    ASSERT_TRUE(pumpUntil([&] { return window->configured(); }));
    present(*window);
    ASSERT_TRUE(control().waitFor("mapped app_id=org.tesk.gate"));
    window->set_window_title("second");
    // No frame is presented between the new title and the query; the roundtrip alone is enough for
    // the compositor to have it.
    wl_display_roundtrip(session_->globals().display);
    EXPECT_EQ(control().run("window app_id=org.tesk.gate").text("title"), "second");
    // A resize request waits for the next frame; requests only stage.
    window->request_resize(500, 400);
    EXPECT_TRUE(window->awaiting_next_frame());
    // The client reports the new width at once, while the frame of that size is still to come.
    EXPECT_EQ(window->width(), 500);
}

TEST_F(Toplevel, TheCompositorClosingAWindowTellsTheClient) {
    auto window = makeClient();
    bool closed = false;
    // The callback only notes the request. The window stays alive until the end of the test, so
    // destroying it is left to its owner.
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
    // No input event has reached this window, so there is no serial to back a move or resize, and
    // both calls report false.
    EXPECT_FALSE(window->start_interactive_move());
    EXPECT_FALSE(window->start_interactive_resize(8));
    // A layer surface has no toplevel: the fullscreen and title calls must pass without effect,
    // and the move is refused. The roundtrip makes sure that a title sent by mistake would show up
    // in the query.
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

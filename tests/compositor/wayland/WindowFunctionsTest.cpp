/*
 * Drives the C window functions against the test compositor and checks them from two sides: the
 * window records and results in this process, and what the compositor itself reports through
 * compositorShows and showsColour. A test fills a request, creates the window and uses the
 * returned id from then on, with 0 meaning that creation failed. A toplevel is presented before
 * the compositor is asked about it by app id, since it has to be mapped first. Later tests cover
 * cleanup, the Vulkan instance that windows share and the close callback, whose target must
 * outlive its registration.
 */
#include "CompositorFixture.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace TeskTest {
namespace {

using ::testing::HasSubstr;

// Adds nothing to the fixture; it only gives these tests a suite name.
class WindowFunctionsTest : public CompositorFixture {};

// The three roles fill the record differently: a bar has an edge and no anchor, an overlay an
// anchor and no edge, and a toplevel the fixed edge text "xdg-window".
TEST_F(WindowFunctionsTest, InfoDescribesEachRolesPlacement) {
    const TeskWindowCreateOptions bar = barRequest(0, 40, "tesk-bar");
    const TeskWindowCreateOptions overlay = overlayRequest(200, 100, "tesk-overlay");
    const TeskWindowCreateOptions toplevel = toplevelRequest(320, 240, "tesk-window");
    const uint32_t barId = tesk_create_window(&bar);
    const uint32_t overlayId = tesk_create_window(&overlay);
    const uint32_t toplevelId = tesk_create_window(&toplevel);
    ASSERT_TRUE(barId && overlayId && toplevelId);

    // One record serves the three calls, so the empty edge expected of the overlay also shows that
    // the bar's "top" was overwritten.
    TeskWindowInfo info;
    ASSERT_TRUE(tesk_get_window_info(barId, &info));
    EXPECT_EQ(info.exists, 1);
    EXPECT_EQ(info.id, barId);
    // The request named only an edge (0, the top) and a thickness of 40; the width of 1280 is that
    // of the output.
    EXPECT_EQ(info.width, 1280);
    EXPECT_EQ(info.height, 40);
    EXPECT_EQ(info.bufferScale, 1);
    EXPECT_EQ(info.fractionalScale, 1.0f);
    EXPECT_STREQ(info.role, "bar");
    EXPECT_STREQ(info.edge, "top");
    EXPECT_STREQ(info.anchor, "");

    ASSERT_TRUE(tesk_get_window_info(overlayId, &info));
    EXPECT_STREQ(info.role, "overlay");
    EXPECT_STREQ(info.edge, "");
    EXPECT_STREQ(info.anchor, "top-left");
    EXPECT_EQ(info.x, 10);
    EXPECT_EQ(info.y, 20);
    // The requested offset of 10, 20 stays as it is in x and y, and the on-screen position adds
    // the space that the record reports as taken at the left and top. Comparing with the reported
    // insets holds whatever their values are.
    EXPECT_EQ(info.onscreenX, 10 + info.exclusiveLeft);
    EXPECT_EQ(info.onscreenY, 20 + info.exclusiveTop);

    ASSERT_TRUE(tesk_get_window_info(toplevelId, &info));
    EXPECT_STREQ(info.role, "window");
    EXPECT_STREQ(info.edge, "xdg-window");

    char status[256];
    ASSERT_TRUE(tesk_get_scale_status(barId, status, sizeof status));
    EXPECT_THAT(status, HasSubstr("Scale Status:\n  Current buffer_scale: 1\n"));
    // Six bytes hold five characters and the terminator: the text is cut, and the call still
    // succeeds.
    char cut[6];
    ASSERT_TRUE(tesk_get_scale_status(barId, cut, sizeof cut));
    EXPECT_STREQ(cut, "Scale");

    // The result is the number of windows, not of ids written: it is 3 with room for two, and also
    // 3 with a null array, whatever capacity is given with it.
    uint32_t ids[3] = {};
    EXPECT_EQ(tesk_list_windows(ids, 2), 3);
    EXPECT_EQ(tesk_list_windows(nullptr, 5), 3);
}

TEST_F(WindowFunctionsTest, ToplevelRequestsReachOnlyToplevels) {
    const TeskWindowCreateOptions bar = barRequest(0, 40, "tesk-bar");
    const TeskWindowCreateOptions toplevel = toplevelRequest(320, 240, "tesk-window");
    const uint32_t barId = tesk_create_window(&bar);
    const uint32_t toplevelId = tesk_create_window(&toplevel);
    ASSERT_TRUE(barId && toplevelId);
    // The compositor can only report the new app id for a mapped window, and mapping takes a first
    // frame.
    ASSERT_TRUE(presentColour(toplevelId, 1.0f, 0.0f, 0.0f));

    EXPECT_TRUE(tesk_set_window_title(toplevelId, "renamed"));
    EXPECT_TRUE(tesk_set_window_app_id(toplevelId, "tesk-renamed"));
    EXPECT_TRUE(compositorShows("mapped app_id=tesk-renamed"));
    // The window was never maximized or fullscreen, so true means that the request was accepted,
    // not that a state changed.
    EXPECT_TRUE(tesk_set_window_maximized(toplevelId, false));
    EXPECT_TRUE(tesk_set_window_fullscreen(toplevelId, false));
    // Without a pointer press there is no serial to move or resize with.
    EXPECT_FALSE(tesk_start_window_move(toplevelId));
    EXPECT_FALSE(tesk_start_window_resize(toplevelId, 8));

    EXPECT_FALSE(tesk_set_window_title(barId, "bar"));
    EXPECT_FALSE(tesk_set_window_maximized(barId, true));
    EXPECT_FALSE(tesk_minimize_window(barId));
    // What a bar refuses is limited to toplevel requests: keyboard interactivity and stacking are
    // accepted for it, and elevating works for both roles.
    EXPECT_TRUE(tesk_set_keyboard_interactivity(barId, 2));
    EXPECT_TRUE(tesk_lower_window(barId));
    EXPECT_TRUE(tesk_elevate_window(barId));
    EXPECT_TRUE(tesk_elevate_window(toplevelId));
}

TEST_F(WindowFunctionsTest, ClearColourRenderingAndResizeGoThroughTheCFunctions) {
    const TeskWindowCreateOptions toplevel = toplevelRequest(320, 240, "tesk-window");
    const uint32_t id = tesk_create_window(&toplevel);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(tesk_set_window_clear_color(id, 0.0f, 1.0f, 0.0f, 1.0f));
    // Setting the clear colour draws nothing by itself, so a present is asked for by hand.
    // presentWindow drops the flag once the frame has gone out, and the call is repeated while
    // pumping because one attempt need not succeed.
    window(id).needsPresent = true;
    ASSERT_TRUE(pumpUntil([&] {
        compositor_.presentWindow(id);
        return !window(id).needsPresent;
    }));
    EXPECT_TRUE(showsColour(640, 360, 0x00FF00));

    EXPECT_TRUE(tesk_set_window_rendering_enabled(id, false));
    // With rendering off, presentWindow leaves the flag set, which is how the skipped frame shows.
    // The request stays pending for when rendering is on again.
    window(id).needsPresent = true;
    compositor_.presentWindow(id);
    EXPECT_TRUE(window(id).needsPresent);
    EXPECT_TRUE(tesk_set_window_rendering_enabled(id, true));

    // Lets the compositor's own configures arrive first, as one handled after the resize could
    // disturb the new size.
    settle();
    ASSERT_TRUE(tesk_resize_window(id, 500, 200));
    // The record changes within the call; the compositor sees 500 x 200 only with the frame
    // presented next.
    EXPECT_EQ(window(id).width, 500);
    ASSERT_TRUE(presentColour(id, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(compositorShows("size app_id=tesk-window 500 200"));

    EXPECT_TRUE(tesk_destroy_window(id));
    EXPECT_FALSE(tesk_window_exists(id));
    EXPECT_TRUE(compositorShows("gone app_id=tesk-window"));
}

TEST_F(WindowFunctionsTest, CleanupDestroysEveryWindowAndDisplaysAreListedWithoutOne) {
    TeskDisplayInfo displays[2];
    ASSERT_EQ(tesk_list_displays(displays, 2), 1);
    EXPECT_STREQ(displays[0].display, "HEADLESS-1");
    EXPECT_EQ(displays[0].width, 1280);
    EXPECT_EQ(displays[0].height, 720);
    // The rate is in millihertz, as wl_output gives it: 60000 is 60 Hz.
    EXPECT_EQ(displays[0].refresh_rate, 60000);
    EXPECT_EQ(tesk_list_displays(nullptr, 0), 1);

    const TeskWindowCreateOptions bar = barRequest(0, 40, "tesk-bar");
    const TeskWindowCreateOptions background = backgroundRequest("tesk-background");
    // These two take the ids 1 and 2. Cleanup does not restart the count, so the window made after
    // it gets 3 and an old id cannot name a new window.
    ASSERT_NE(tesk_create_window(&bar), 0u);
    ASSERT_NE(tesk_create_window(&background), 0u);
    EXPECT_TRUE(tesk_cleanup_compositor());
    EXPECT_EQ(tesk_list_windows(nullptr, 0), 0);
    // The session reconnects for the next window.
    EXPECT_EQ(tesk_create_window(&bar), 3u);
}

// Making an instance loads every installed driver, and each one made and
// destroyed leaves driver memory behind: windows share one.
TEST_F(WindowFunctionsTest, WindowsShareOneVulkanInstanceThatOutlivesThem) {
    const TeskWindowCreateOptions bar = barRequest(0, 40, "tesk-bar");
    const TeskWindowCreateOptions overlay = overlayRequest(200, 100, "tesk-overlay");
    const uint32_t barId = tesk_create_window(&bar);
    const uint32_t overlayId = tesk_create_window(&overlay);
    ASSERT_NE(barId, 0u);
    ASSERT_NE(overlayId, 0u);
    const VkInstance shared = window(barId).instance;
    ASSERT_NE(shared, VK_NULL_HANDLE);
    EXPECT_EQ(window(overlayId).instance, shared);
    EXPECT_TRUE(presentColour(overlayId, 0.0f, 1.0f, 0.0f));
    tesk_destroy_window(barId);
    tesk_destroy_window(overlayId);
    EXPECT_TRUE(tesk_cleanup_compositor());
    const uint32_t next = tesk_create_window(&bar);
    ASSERT_NE(next, 0u);
    EXPECT_EQ(window(next).instance, shared);
    // An equal handle alone would not show that the instance still works after the cleanup; a
    // frame presented through it does.
    EXPECT_TRUE(presentColour(next, 1.0f, 0.0f, 0.0f));
}

// The opaque pointer is handed back as registered, and the cast is unchecked: it must point to a
// vector of uint32_t that lives as long as the callbacks are set.
void recordClose(void* opaque, uint32_t window) {
    static_cast<std::vector<uint32_t>*>(opaque)->push_back(window);
}

TEST_F(WindowFunctionsTest, ACloseRequestReachesTheCallbackAndLeavesTheWindow) {
    const TeskWindowCreateOptions toplevel = toplevelRequest(320, 240, "tesk-window");
    const uint32_t id = tesk_create_window(&toplevel);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(presentColour(id, 1.0f, 0.0f, 0.0f));

    // Without callbacks a close request changes nothing.
    control().run("window app_id=tesk-window close");
    // There is no event to wait for when nothing should happen, so the request is given time to
    // arrive before the window is checked.
    settle();
    EXPECT_TRUE(compositor_.windowExists(id));

    std::vector<uint32_t> closed;
    const TeskCompositorCallbacks callbacks{&closed, recordClose, nullptr, nullptr,
                                            nullptr, nullptr,     nullptr, nullptr};
    tesk_set_compositor_callbacks(&callbacks);
    control().run("window app_id=tesk-window close");
    ASSERT_TRUE(pumpUntil([&] { return !closed.empty(); }));
    // The callbacks hold a pointer to the local vector, so they are taken away before it goes out
    // of scope.
    tesk_set_compositor_callbacks(nullptr);
    EXPECT_EQ(closed, std::vector<uint32_t>{id});
    EXPECT_TRUE(compositor_.windowExists(id));
}

} // namespace
} // namespace TeskTest

// Layer surfaces of every location against the test compositor: what they
// ask for, their configures, the exclusive zone, the commit gate, hiding,
// frame callbacks and closing.
#include "WaylandFixture.h"
#include "WaylandLog.h"

#include <wayland-client.h>

#include <array>

namespace TeskTest {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class LayerSurface : public WaylandFixture {
protected:
    // The compositor's committed state of the layer surface of a namespace.
    CompositorAnswer layer(const std::string& nameSpace) {
        // The query goes over the control connection, not the Wayland one. The roundtrip makes
        // sure that the compositor has handled the client's requests before it is asked about
        // them.
        wl_display_roundtrip(session_->globals().display);
        return control().run("window namespace=" + nameSpace);
    }
};

// The output is 1280x720. Bars get no margins although 10 and 20 are passed in, and a floating
// surface has them at left and top. The filling one is stretched, so it loses its margins: 1280 -
// 10 = 1270 wide and 720 - 20 = 700 high. The unknown anchor "middle" ends up with the bits of
// top-left.
TEST_F(LayerSurface, EachLocationAsksForItsLayerAnchorSizeAndZone) {
    const struct {
        const char* location;
        int width, height;
        const char* anchor;
        const char* nameSpace;
        const char* layer;
        long long anchorBits, zone, configuredWidth, configuredHeight;
        long long marginTop, marginLeft;
    } cases[] = {
        {"top", 0, 0, "top-left", "", "top", 13, 24, 1280, 24, 0, 0},
        {"bottom", 0, 40, "top-left", "", "bottom", 14, 40, 1280, 40, 0, 0},
        {"left", 0, 0, "top-left", "", "top", 7, 24, 24, 720, 0, 0},
        {"right", 60, 0, "top-left", "sidebar", "top", 11, 60, 60, 720, 0, 0},
        {"floating", 0, 0, "top-left", "", "overlay", 5, 0, 200, 150, 20, 10},
        {"floating", 0, 0, "middle", "menu", "overlay", 5, 0, 200, 150, 20, 10},
        // Stretched between its margins.
        {"floating", 300, 200, "fill", "shade", "overlay", 15, 0, 1270, 700, 20, 10},
        {"background", 0, 0, "top-left", "", "background", 15, 0, 1280, 720, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.location) + " " + c.anchor);
        // The client lives for one round only. A bar that stayed would keep its strip reserved,
        // and the side bars could no longer be configured to the full 720.
        auto client = makeClient();
        // Starts at -1, a size no configure reports, so a hook that never ran would show.
        int configuredWidth = -1;
        int configuredHeight = -1;
        client->on_configure = [&](int width, int height) {
            configuredWidth = width;
            configuredHeight = height;
        };
        // INT32_MIN as the zone means that none was given, so the zone follows from the location.
        // Any other number, also 0, overrides it.
        ASSERT_TRUE(client->initialize_with_location(c.location, 10, 20, c.width, c.height, c.anchor,
                                                     "none", true, "", INT32_MIN, c.nameSpace))
            << client->last_error();
        ASSERT_TRUE(pumpUntil([&] { return client->configured(); }));
        EXPECT_EQ(configuredWidth, c.configuredWidth);
        EXPECT_EQ(configuredHeight, c.configuredHeight);
        // Configured but not presented yet: until the first frame the surface holds its state
        // changes back.
        EXPECT_TRUE(client->awaiting_next_frame());
        // Without a namespace the surface goes by the name of its location.
        const std::string nameSpace = *c.nameSpace ? c.nameSpace : c.location;
        const CompositorAnswer state = layer(nameSpace);
        EXPECT_EQ(state.text("layer"), c.layer);
        EXPECT_EQ(state.integer("anchor"), c.anchorBits);
        EXPECT_EQ(state.integer("exclusive_zone"), c.zone);
        EXPECT_EQ(state.integer("margin_top"), c.marginTop);
        EXPECT_EQ(state.integer("margin_left"), c.marginLeft);
        EXPECT_EQ(state.text("output"), "HEADLESS-1");
    }
}

TEST_F(LayerSurface, ABarReservesItsConfiguredSizeFromItsFirstConfigureOn) {
    WaylandLog log;
    auto bar = makeClient();
    // The last argument overrides the zone with 0, so nothing is reserved until the first
    // configure.
    ASSERT_TRUE(bar->initialize_with_location("top", 0, 0, 0, 30, "top-left", "none", true, "", 0));
    EXPECT_EQ(layer("top").integer("exclusive_zone"), 0);
    ASSERT_TRUE(pumpUntil([&] { return bar->configured(); }));
    // The zone set at the configure reaches the compositor with the commit of this frame.
    present(*bar);
    EXPECT_EQ(layer("top").integer("exclusive_zone"), 30);
    // The reserved 30 pixels push the usable area of the output down by as much.
    EXPECT_EQ(control().run("output HEADLESS-1").integer("usable_y"), 30);
    EXPECT_EQ(bar->edge_sizes(), (std::array<int, 4>{30, 0, 0, 0}));

    // A later configure leaves the zone alone.
    bar->request_resize(0, 50);
    ASSERT_TRUE(pumpUntil([&] { return bar->height() == 50; }));
    present(*bar);
    // The bar is now 50 high but still reserves 30: only the first configure sets the zone again.
    EXPECT_EQ(layer("top").integer("exclusive_zone"), 30);
    const std::string text = log.text();
    EXPECT_TRUE(contains(text, "[wayland] Exclusive zone override applied: 0\n"));
    EXPECT_TRUE(contains(text, "[wayland] Re-applying exclusive zone for TOP: 30\n"));
    // First and last match are at the same place, so the line was logged exactly once.
    EXPECT_EQ(text.find("Re-applying"), text.rfind("Re-applying"));
    EXPECT_TRUE(contains(text, "[wayland] Requested resize to: 0x50\n"));
}

TEST_F(LayerSurface, ASideBarLogsItsWidthWhenItReservesIt) {
    WaylandLog log;
    auto bar = makeLayer("left", 44, 0);
    // The two lines are matched as one text, which also checks that they follow each other
    // directly.
    EXPECT_TRUE(contains(log.text(), "[wayland] Exclusive zone default: 44\n"
                                     "[wayland] Pointer events ENABLED for window\n"));
    EXPECT_TRUE(contains(log.text(), "[wayland] Re-applying exclusive zone for LEFT: width=44\n"));
}

// A change of state is committed at once only when a frame has been presented and no configure
// waits for its frame. Otherwise it is kept and goes out with the next present.
TEST_F(LayerSurface, StateChangesWaitForTheFirstPresentedFrameAndForPendingConfigures) {
    auto bar = makeLayer("top", 0, 30);
    bar->setKeyboardInteractivity(1);
    // Still the old value: the bar is configured but has not shown a frame.
    EXPECT_EQ(layer("top").integer("keyboard_interactivity"), 0);
    present(*bar);
    EXPECT_EQ(layer("top").integer("keyboard_interactivity"), 1);
    EXPECT_FALSE(bar->awaiting_next_frame());

    // Presented and nothing pending: the change is committed at once.
    bar->setKeyboardInteractivity(2);
    EXPECT_EQ(layer("top").integer("keyboard_interactivity"), 2);

    // A new configure holds changes back until the next frame again.
    bar->request_resize(0, 40);
    ASSERT_TRUE(pumpUntil([&] { return bar->height() == 40; }));
    // The configure for the new height closes the gate again, although earlier frames were
    // presented.
    EXPECT_TRUE(bar->awaiting_next_frame());
    bar->setKeyboardInteractivity(0);
    // The compositor keeps showing 2 while the change to 0 is held back.
    EXPECT_EQ(layer("top").integer("keyboard_interactivity"), 2);
    present(*bar);
    EXPECT_EQ(layer("top").integer("keyboard_interactivity"), 0);
}

// Hiding pushes the surface away by a margin of 100000 on the edges it hangs on. Coming back, only
// a floating surface in a corner regains its offsets: bottom-right with 15 and 25 gets right 15
// and bottom 25. One on a single edge, or a bar, comes back with zeros.
TEST_F(LayerSurface, AHiddenSurfaceComesBackWithItsCornerMarginsOrNone) {
    const struct {
        const char* location;
        const char* anchor;
        std::array<long long, 4> hidden; // top, right, bottom, left
        std::array<long long, 4> shown;
    } cases[] = {
        {"floating", "bottom-right", {0, 100000, 100000, 0}, {0, 15, 25, 0}},
        {"floating", "top-left", {100000, 0, 0, 100000}, {25, 0, 0, 15}},
        {"floating", "top", {100000, 0, 0, 0}, {0, 0, 0, 0}},
        {"top", "top-left", {100000, 0, 0, 0}, {0, 0, 0, 0}},
        {"right", "top-left", {0, 100000, 0, 0}, {0, 0, 0, 0}},
    };
    const auto margins = [](const CompositorAnswer& state) {
        return std::array<long long, 4>{state.integer("margin_top"), state.integer("margin_right"),
                                        state.integer("margin_bottom"), state.integer("margin_left")};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.location) + " " + c.anchor);
        auto surface = makeClient();
        ASSERT_TRUE(surface->initialize_with_location(c.location, 15, 25, 100, 80, c.anchor, "none",
                                                      true, "", INT32_MIN, "hideable"));
        ASSERT_TRUE(pumpUntil([&] { return surface->configured(); }));
        // Hiding changes margins, and those are committed at once only after a first frame.
        present(*surface);
        surface->show_onscreen(); // not hidden: nothing to restore
        surface->hide_offscreen();
        const CompositorAnswer hidden = layer("hideable");
        EXPECT_EQ(margins(hidden), c.hidden);
        // Hidden is not unmapped: the surface stays mapped and merely lies outside the output.
        EXPECT_EQ(hidden.integer("mapped"), 1);
        surface->show_onscreen();
        EXPECT_EQ(margins(layer("hideable")), c.shown);
    }
}

TEST_F(LayerSurface, ABackgroundCannotBeMovedOffScreenAndStaysAsItIs) {
    auto background = makeLayer("background");
    present(*background);
    // A background hangs on all four edges, so no margin could move it away. The call must leave
    // both margins and mapping untouched.
    background->hide_offscreen();
    const CompositorAnswer state = layer("background");
    EXPECT_EQ(state.integer("margin_top"), 0);
    EXPECT_EQ(state.integer("mapped"), 1);
}

// Without an anchor the compositor centres the surface: (1280 - 200) / 2 = 540 and (720 - 100) / 2
// = 310. The 30 and 40 passed in do not shift it, they only show up in the log.
TEST_F(LayerSurface, ACentredFloatingSurfaceGetsItsMarginsAtEachConfigure) {
    WaylandLog log;
    auto dialog = makeClient();
    ASSERT_TRUE(dialog->initialize_with_location("floating", 30, 40, 200, 100, "center", "none", true,
                                                 "", INT32_MIN, "dialog"));
    ASSERT_TRUE(pumpUntil([&] { return dialog->configured(); }));
    present(*dialog);
    const CompositorAnswer state = layer("dialog");
    EXPECT_EQ(state.integer("anchor"), 0);
    EXPECT_EQ(state.integer("margin_top"), 0);
    EXPECT_EQ(state.integer("x"), 540);
    EXPECT_EQ(state.integer("y"), 310);
    const std::string text = log.text();
    EXPECT_TRUE(contains(text, "[wayland] Center anchor - margins will be set in configure callback\n"));
    EXPECT_TRUE(contains(text, "[wayland] Floating window positioned at: 30, 40 (anchored to center)\n"));
}

TEST_F(LayerSurface, TwoFrameRequestsBeforeTheCallbackMakeOneCallback) {
    auto bar = makeLayer("top", 0, 30);
    int done = 0;
    bar->on_frame_done = [&] { ++done; };
    // Both requests come before the commit that makes a frame callback take effect, so they have
    // to share one.
    bar->request_frame();
    bar->request_frame();
    present(*bar);
    ASSERT_TRUE(pumpUntil([&] { return done > 0; }));
    // Gives a second callback the time to arrive before the count is checked.
    wl_display_roundtrip(session_->globals().display);
    EXPECT_EQ(done, 1);
}

TEST_F(LayerSurface, TheCompositorClosingASurfaceTellsTheClient) {
    auto bar = makeLayer("top", 0, 30);
    bool closed = false;
    bar->on_close = [&] { closed = true; };
    control().run("window namespace=top close");
    // The close reaches the client as an event, so the hook runs only while the session is pumped.
    EXPECT_TRUE(pumpUntil([&] { return closed; }));
}

TEST_F(LayerSurface, ANamedDisplayPlacesTheSurfaceAndAnUnknownOneFails) {
    control().run("output add 800x600 position 1280 0");
    // The outputs are needed before this test has made any client, so it asks for the connection
    // itself.
    ASSERT_TRUE(session_->connect());
    // An output can be listed before its name is known, so the wait is for both. The size is
    // tested first because it guards the access to the second entry.
    ASSERT_TRUE(pumpUntil([&] { return session_->outputs().size() == 2 && session_->outputs()[1].name == "HEADLESS-2"; }));
    auto onSecond = makeClient();
    ASSERT_TRUE(onSecond->initialize_with_location("bottom", 0, 0, 0, 20, "top-left", "none", true,
                                                   "HEADLESS-2"));
    EXPECT_EQ(layer("bottom").text("output"), "HEADLESS-2");

    WaylandLog log;
    auto nowhere = makeClient();
    EXPECT_FALSE(nowhere->initialize_with_location("top", 0, 0, 0, 20, "top-left", "none", true, "DP-7"));
    // An unknown display leaves no reason in last_error(). The log names the displays that exist
    // instead.
    EXPECT_EQ(nowhere->last_error(), "");
    EXPECT_TRUE(contains(log.text(), "[wayland] Available displays: HEADLESS-1 ("));
    auto sideways = makeClient();
    EXPECT_FALSE(sideways->initialize_with_location("sideways", 0, 0, 0, 20, "top-left", "none", true, ""));
}

// The surface covers 0,0 to 200,200, so both pointer positions lie inside it. The first finds no
// window because pointer events are off.
TEST_F(LayerSurface, APointerlessSurfaceTakesNoInput) {
    auto overlay = makeClient();
    ASSERT_TRUE(overlay->initialize_with_location("floating", 0, 0, 200, 200, "top-left", "none", false,
                                                  "", INT32_MIN, "glass"));
    ASSERT_TRUE(pumpUntil([&] { return overlay->configured(); }));
    present(*overlay);
    control().run("pointer move 50 50");
    EXPECT_EQ(control().run("pointer").integer("window"), 0);
    overlay->setPointerEvents(true);
    // The compositor has to know of the change before the pointer moves again, as the move arrives
    // over the other connection.
    wl_display_roundtrip(session_->globals().display);
    control().run("pointer move 60 60");
    EXPECT_NE(control().run("pointer").integer("window"), 0);
}

TEST_F(LayerSurface, UnmappingTakesTheSurfaceOffAndStopsPresenting) {
    auto bar = makeLayer("top", 0, 30);
    present(*bar);
    // Waits until the bar is really mapped, so that the 0 at the end comes from the unmap and not
    // from a surface that was never shown.
    ASSERT_TRUE(control().waitFor("mapped namespace=top"));
    bar->unmap_surface();
    // The surface falls back to its state before any configure: neither presented nor waiting for
    // a frame.
    EXPECT_FALSE(bar->configured());
    EXPECT_FALSE(bar->is_frame_presented());
    EXPECT_FALSE(bar->awaiting_next_frame());
    wl_display_roundtrip(session_->globals().display);
    EXPECT_EQ(control().run("window namespace=top").integer("mapped"), 0);
}

class LayerSurfaceWithoutLayerShell : public WaylandFixture {
protected:
    // Starts the test compositor without these two globals, as one that supports neither layer
    // surfaces nor xdg windows.
    LayerSurfaceWithoutLayerShell() : WaylandFixture({.without = "zwlr_layer_shell_v1,xdg_wm_base"}) {}
};

// Each kind of window fails on the global it needs itself: the bar on the layer shell, the
// toplevel on xdg_wm_base, though both are missing.
TEST_F(LayerSurfaceWithoutLayerShell, MissingGlobalsAreNamedInTheReason) {
    auto bar = makeClient();
    EXPECT_FALSE(bar->initialize());
    EXPECT_EQ(bar->last_error(), "Compositor does not support zwlr_layer_shell_v1");
    auto window = makeClient();
    EXPECT_FALSE(window->initialize_xdg_window(200, 100, "", "", ""));
    EXPECT_EQ(window->last_error(), "Compositor does not support xdg_wm_base");
}

} // namespace
} // namespace TeskTest

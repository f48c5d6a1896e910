/*
 * Follows a window request from the C struct to the point where it is refused, without creating a
 * window. The tests pin the struct's byte layout, then the surface settings derived from each
 * layer role, then the copy that lets a request outlive its caller's strings, and last the
 * refusals of the two creation phases. The refusal test depends on its order: it starts with no
 * services installed, then installs a compositor, then reserves a backend on it, and each step
 * opens the way to a different error.
 */
#include "compositor/Compositor.h"
#include "compositor/LayerSurfaceSettings.h"
#include "compositor/PendingWindow.h"
#include "compositor/WindowCreation.h"
#include "compositor/tesk_compositor.h"

#include "app/TeskGlobal.h"
#include "assets/Assets.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

TEST(WindowRequestRecordTest, LayoutIsTheExportedOne) {
    EXPECT_EQ(sizeof(TeskWindowCreateOptions), 112u);
    // The bar, overlay and window options share the bytes from 72 on, so bar.edge, overlay.anchor
    // and window.hasSize all expect 72. Gaps come from alignment: window.height ends at 84, but
    // the appId pointer after it starts at 88. The window options are the longest, ending at 103,
    // which puts postFx at 104. The pointer offsets assume 8-byte pointers.
    const std::size_t offsets[][2] = {
        {offsetof(TeskWindowCreateOptions, role), 0},
        {offsetof(TeskWindowCreateOptions, title), 8},
        {offsetof(TeskWindowCreateOptions, key), 16},
        {offsetof(TeskWindowCreateOptions, display), 24},
        {offsetof(TeskWindowCreateOptions, layerNamespace), 32},
        {offsetof(TeskWindowCreateOptions, msaaSamples), 40},
        {offsetof(TeskWindowCreateOptions, transparent), 44},
        {offsetof(TeskWindowCreateOptions, acceptPointerEvents), 45},
        {offsetof(TeskWindowCreateOptions, hasAcceptPointerEvents), 46},
        {offsetof(TeskWindowCreateOptions, keyboardInteractivity), 48},
        {offsetof(TeskWindowCreateOptions, hasKeyboardInteractivity), 52},
        {offsetof(TeskWindowCreateOptions, hasExclusiveZone), 53},
        {offsetof(TeskWindowCreateOptions, exclusiveZone), 56},
        {offsetof(TeskWindowCreateOptions, hasPosition), 60},
        {offsetof(TeskWindowCreateOptions, positionX), 64},
        {offsetof(TeskWindowCreateOptions, positionY), 68},
        {offsetof(TeskWindowCreateOptions, roleOptions.bar.edge), 72},
        {offsetof(TeskWindowCreateOptions, roleOptions.bar.thickness), 76},
        {offsetof(TeskWindowCreateOptions, roleOptions.bar.reserveEnabled), 80},
        {offsetof(TeskWindowCreateOptions, roleOptions.bar.reservedSize), 84},
        {offsetof(TeskWindowCreateOptions, roleOptions.overlay.anchor), 72},
        {offsetof(TeskWindowCreateOptions, roleOptions.overlay.width), 80},
        {offsetof(TeskWindowCreateOptions, roleOptions.overlay.height), 84},
        {offsetof(TeskWindowCreateOptions, roleOptions.overlay.hasOffset), 88},
        {offsetof(TeskWindowCreateOptions, roleOptions.overlay.offsetX), 92},
        {offsetof(TeskWindowCreateOptions, roleOptions.overlay.offsetY), 96},
        {offsetof(TeskWindowCreateOptions, roleOptions.window.hasSize), 72},
        {offsetof(TeskWindowCreateOptions, roleOptions.window.width), 76},
        {offsetof(TeskWindowCreateOptions, roleOptions.window.height), 80},
        {offsetof(TeskWindowCreateOptions, roleOptions.window.appId), 88},
        {offsetof(TeskWindowCreateOptions, roleOptions.window.hasState), 96},
        {offsetof(TeskWindowCreateOptions, roleOptions.window.hasMaximized), 97},
        {offsetof(TeskWindowCreateOptions, roleOptions.window.maximized), 98},
        {offsetof(TeskWindowCreateOptions, roleOptions.window.hasFullscreen), 99},
        {offsetof(TeskWindowCreateOptions, roleOptions.window.fullscreen), 100},
        {offsetof(TeskWindowCreateOptions, roleOptions.window.hasMinimized), 101},
        {offsetof(TeskWindowCreateOptions, roleOptions.window.minimized), 102},
        {offsetof(TeskWindowCreateOptions, postFx), 104},
    };
    for (const auto& [actual, expected] : offsets) {
        EXPECT_EQ(actual, expected);
    }
}

// Value-initialisation leaves each has flag false and each text null, so a case differs from the
// plain bar only in what it sets afterwards.
TeskWindowCreateOptions bar(int edge, int thickness) {
    TeskWindowCreateOptions options{};
    options.role = TESK_WINDOW_ROLE_BAR;
    options.roleOptions.bar.edge = edge;
    options.roleOptions.bar.thickness = thickness;
    return options;
}

TEST(LayerSurfaceSettingsTest, RolesPlaceTheirSurfaces) {
    TeskWindowCreateOptions reserving = bar(1, 30);
    reserving.roleOptions.bar.reserveEnabled = true;
    reserving.roleOptions.bar.reservedSize = 24;
    // Copied after the reserve is set, so this request carries both a reserved size of 24 and an
    // explicit zone of 7, and the expected 7 shows that the explicit one wins.
    TeskWindowCreateOptions overridden = reserving;
    overridden.hasExclusiveZone = true;
    overridden.exclusiveZone = 7;
    TeskWindowCreateOptions overlay{};
    overlay.role = TESK_WINDOW_ROLE_OVERLAY;
    overlay.roleOptions.overlay = {"center", 200, 100, true, 5, 6};
    // The offsets 5 and 6 stay in the request while hasOffset is false: the expected margins of 0
    // show that the flag decides, not the values. The null anchor falls back to top-left.
    TeskWindowCreateOptions plainOverlay = overlay;
    plainOverlay.roleOptions.overlay = {nullptr, 20, 10, false, 5, 6};
    TeskWindowCreateOptions background{};
    background.role = TESK_WINDOW_ROLE_BACKGROUND;

    struct Case {
        TeskWindowCreateOptions options;
        const char* location;
        const char* anchor;
        int marginX, marginY, width, height, exclusiveZone;
    };
    // Edges 0 to 3 are top, bottom, left and right, and an unknown edge such as 9 counts as top. A
    // bar's thickness becomes its height on a horizontal edge and its width on a vertical one,
    // with 0 for the other dimension. Without a reserve the exclusive zone is -1; with one it is
    // the reserved size, so the 30 thick bar reserves 24. Overlays and backgrounds get 0.
    const Case cases[] = {
        {bar(0, 40), "top", "top-left", 0, 0, 0, 40, -1},
        {bar(3, 40), "right", "top-left", 0, 0, 40, 0, -1},
        {bar(2, 40), "left", "top-left", 0, 0, 40, 0, -1},
        {bar(9, 40), "top", "top-left", 0, 0, 0, 40, -1},
        {reserving, "bottom", "top-left", 0, 0, 0, 30, 24},
        {overridden, "bottom", "top-left", 0, 0, 0, 30, 7},
        {overlay, "floating", "center", 5, 6, 200, 100, 0},
        {plainOverlay, "floating", "top-left", 0, 0, 20, 10, 0},
        {background, "background", "top-left", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto settings = Tesk::LayerSurfaceSettings::of(c.options);
        EXPECT_EQ(settings.location, c.location);
        EXPECT_EQ(settings.anchor, c.anchor) << c.location;
        EXPECT_EQ(settings.marginX, c.marginX) << c.location;
        EXPECT_EQ(settings.marginY, c.marginY) << c.location;
        EXPECT_EQ(settings.width, c.width) << c.location;
        EXPECT_EQ(settings.height, c.height) << c.location;
        EXPECT_EQ(settings.exclusiveZone, c.exclusiveZone) << c.location;
    }
    EXPECT_STREQ(Tesk::keyboardInteractivityName(1), "exclusive");
    EXPECT_STREQ(Tesk::keyboardInteractivityName(2), "on_demand");
    // A value outside the known range falls back to "none" instead of failing.
    EXPECT_STREQ(Tesk::keyboardInteractivityName(7), "none");
}

TEST(PendingWindowTest, CopyOwnsTheRequestTexts) {
    std::string title = "Title";
    std::string appId = "org.example";
    TeskWindowCreateOptions options{};
    options.role = TESK_WINDOW_ROLE_WINDOW;
    options.title = title.c_str();
    options.key = "";
    options.roleOptions.window.appId = appId.c_str();
    TeskInternal::PendingWindow pending;
    pending.copyOptions(options);
    // Changing the caller's strings after the copy tells owned text from borrowed pointers, which
    // would no longer give the old values.
    title = "changed";
    appId = "changed";

    EXPECT_STREQ(pending.options.title, "Title");
    // An empty text is stored as null, the same as one that was never set, so later code has a
    // single case to test for.
    EXPECT_EQ(pending.options.key, nullptr);
    EXPECT_EQ(pending.options.display, nullptr);
    EXPECT_STREQ(pending.options.roleOptions.window.appId, "org.example");
    pending.options.title = "elsewhere";
    pending.refreshPointers();
    // Compares addresses, not characters: the option must point into the pending window's own
    // string again. Such pointers need renewing after a move, since a short std::string can keep
    // its characters inside the object.
    EXPECT_EQ(pending.options.title, pending.title.c_str());
}

// Phase one refuses what it can tell from the request and the services
// alone, without touching a display.
class WindowCreationRefusalTest : public ::testing::Test {
protected:
    std::string prepare(const TeskWindowCreateOptions* options) {
        // Starts with a text that no refusal uses, so a path that returns null without writing its
        // reason fails the comparison in the caller.
        std::string error = "stale";
        EXPECT_EQ(TeskInternal::prepareWindow(options, &error), nullptr);
        return error;
    }

    Vorel::Assets assets;
    // Built from assets, which therefore has to be declared before it and is destroyed after it.
    Tesk::Compositor compositor{assets};
};

TEST_F(WindowCreationRefusalTest, RequestsThatCannotBeMetAreRefusedWithTheirReason) {
    TeskWindowCreateOptions options{};
    EXPECT_EQ(prepare(&options), "Tesk compositor is unavailable");
    EXPECT_EQ(tesk_create_window(&options), 0u);

    // Only the compositor slot is filled, so the refusals below are reached with the other
    // services still null.
    TeskGlobal::ScopedServices services({nullptr, nullptr, nullptr, &compositor, nullptr});
    EXPECT_EQ(prepare(nullptr), "Window options are null");
    // The -1 matters as much as the large values: a role is a plain int, and a check against the
    // upper bound alone would let it through.
    for (const int role : {6, -1, 1000}) {
        options.role = role;
        EXPECT_EQ(prepare(&options), "Unknown window role");
    }
    std::string ignored;
    // The reservation is kept in a variable so that it is still held when the bar, a Wayland
    // window, is requested. The role must be set again as well, since the loop left it at 1000.
    const auto raw = compositor.reserveBackend(Tesk::OutputBackend::Raw, ignored);
    options.role = TESK_WINDOW_ROLE_BAR;
    EXPECT_EQ(prepare(&options), "Wayland and raw windows cannot be mixed in one process");

    std::unique_ptr<TeskInternal::PendingWindow> pending;
    std::string error;
    EXPECT_EQ(TeskInternal::finishWindow(pending, VK_NULL_HANDLE, "native", &error), 0u);
    EXPECT_EQ(error, "Invalid pending Tesk window creation");
    // This time the pending window exists and has a compositor but nothing else that phase one
    // would have prepared. finishWindow takes the pointer by reference, and the last check shows
    // that a refusal leaves ownership with the caller.
    pending = std::make_unique<TeskInternal::PendingWindow>();
    pending->compositor = &compositor;
    EXPECT_EQ(TeskInternal::finishWindow(pending, VK_NULL_HANDLE, "native", &error), 0u);
    EXPECT_NE(pending, nullptr);
}

} // namespace

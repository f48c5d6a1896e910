/*
 * Checks the window functions of the C interface where no display connection is needed: their
 * refusals, the values they report and how they treat output buffers. A table of lambdas gives the
 * functions one signature, so that a single loop can try each without a compositor service and
 * then for an unknown window. Further tests put bare window records straight into the compositor
 * and register the services themselves. The layouts of the records and the text copy helper are
 * covered as well.
 */
#include "compositor/CApiText.h"
#include "compositor/Compositor.h"
#include "compositor/tesk_compositor.h"

#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "ui/UiRegistry.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>

namespace {

// The text fields are inline arrays, so their capacities follow from the offsets: role has 80 - 64
// = 16 bytes, and a display's name has 256 - 128 = 128. Changing one capacity moves the fields
// after it.
TEST(WindowApiRecordTest, LayoutsAreTheExportedOnes) {
    EXPECT_EQ(sizeof(TeskWindowInfo), 128u);
    EXPECT_EQ(sizeof(TeskDisplayInfo), 564u);
    const std::size_t offsets[][2] = {
        {offsetof(TeskWindowInfo, exists), 0},         {offsetof(TeskWindowInfo, id), 4},
        {offsetof(TeskWindowInfo, width), 8},          {offsetof(TeskWindowInfo, height), 12},
        {offsetof(TeskWindowInfo, bufferScale), 16},   {offsetof(TeskWindowInfo, fractionalScale), 20},
        {offsetof(TeskWindowInfo, x), 24},             {offsetof(TeskWindowInfo, y), 28},
        {offsetof(TeskWindowInfo, outputLogicalX), 32}, {offsetof(TeskWindowInfo, outputLogicalY), 36},
        {offsetof(TeskWindowInfo, exclusiveTop), 40},  {offsetof(TeskWindowInfo, exclusiveRight), 44},
        {offsetof(TeskWindowInfo, exclusiveBottom), 48}, {offsetof(TeskWindowInfo, exclusiveLeft), 52},
        {offsetof(TeskWindowInfo, onscreenX), 56},     {offsetof(TeskWindowInfo, onscreenY), 60},
        {offsetof(TeskWindowInfo, role), 64},          {offsetof(TeskWindowInfo, edge), 80},
        {offsetof(TeskWindowInfo, anchor), 96},        {offsetof(TeskDisplayInfo, display), 0},
        {offsetof(TeskDisplayInfo, name), 128},        {offsetof(TeskDisplayInfo, make), 256},
        {offsetof(TeskDisplayInfo, model), 384},       {offsetof(TeskDisplayInfo, physical_width_mm), 512},
        {offsetof(TeskDisplayInfo, physical_height_mm), 516},
        {offsetof(TeskDisplayInfo, subpixel_layout), 520}, {offsetof(TeskDisplayInfo, transform), 524},
        {offsetof(TeskDisplayInfo, width), 528},       {offsetof(TeskDisplayInfo, height), 532},
        {offsetof(TeskDisplayInfo, refresh_rate), 536}, {offsetof(TeskDisplayInfo, mode_flags), 540},
        {offsetof(TeskDisplayInfo, scale_factor), 544}, {offsetof(TeskDisplayInfo, logical_x), 548},
        {offsetof(TeskDisplayInfo, logical_y), 552},   {offsetof(TeskDisplayInfo, logical_width), 556},
        {offsetof(TeskDisplayInfo, logical_height), 560},
    };
    for (const auto& [actual, expected] : offsets) {
        EXPECT_EQ(actual, expected);
    }
}

TEST(CApiTextTest, CopiesAtMostCapacityLessOneBytesAndANul) {
    char buffer[6];
    std::memset(buffer, 'x', sizeof buffer);
    // A capacity of 0 leaves no room even for the terminator, so the buffer stays untouched, and a
    // null buffer is ignored.
    Tesk::copyCText(buffer, 0, "abc");
    Tesk::copyCText(nullptr, 4, "abc");
    EXPECT_EQ(buffer[0], 'x');
    // A capacity of 4 holds three characters and the terminator, so abcdef is cut to abc.
    Tesk::copyCText(buffer, 4, "abcdef");
    EXPECT_STREQ(buffer, "abc");
    Tesk::copyCText(buffer, sizeof buffer, "");
    EXPECT_STREQ(buffer, "");
}

// Every window function refuses without the compositor service and for a
// window the compositor does not know.
const std::pair<const char*, std::function<bool(uint32_t)>> windowFunctions[] = {
    {"exists", [](uint32_t id) { return tesk_window_exists(id); }},
    {"destroy", [](uint32_t id) { return tesk_destroy_window(id); }},
    {"title", [](uint32_t id) { return tesk_set_window_title(id, "t"); }},
    {"app id", [](uint32_t id) { return tesk_set_window_app_id(id, nullptr); }},
    {"maximized", [](uint32_t id) { return tesk_set_window_maximized(id, true); }},
    {"fullscreen", [](uint32_t id) { return tesk_set_window_fullscreen(id, true); }},
    {"minimize", [](uint32_t id) { return tesk_minimize_window(id); }},
    {"move", [](uint32_t id) { return tesk_start_window_move(id); }},
    {"resize edges", [](uint32_t id) { return tesk_start_window_resize(id, 8); }},
    {"rendering", [](uint32_t id) { return tesk_set_window_rendering_enabled(id, false); }},
    {"clear colour", [](uint32_t id) { return tesk_set_window_clear_color(id, 1, 0, 0, 1); }},
    {"resize", [](uint32_t id) { return tesk_resize_window(id, 10, 10); }},
    {"keyboard", [](uint32_t id) { return tesk_set_keyboard_interactivity(id, 1); }},
    {"pointer", [](uint32_t id) { return tesk_set_pointer_events(id, true); }},
    {"elevate", [](uint32_t id) { return tesk_elevate_window(id); }},
    {"lower", [](uint32_t id) { return tesk_lower_window(id); }},
    {"scale status",
     [](uint32_t id) {
         // Starts as non-empty text, because a refused call must also clear the buffer. Returning
         // true when the x survives makes the caller's check fail.
         char text[8] = "x";
         const bool reported = tesk_get_scale_status(id, text, sizeof text);
         return reported || text[0] != '\0';
     }},
    {"info",
     [](uint32_t id) {
         TeskWindowInfo info;
         // Filled with a pattern so that the comparison below proves the refused call zeroed the
         // whole record, padding included, and did not merely leave it alone.
         std::memset(&info, 0xAB, sizeof info);
         const bool filled = tesk_get_window_info(id, &info);
         const TeskWindowInfo zero{};
         return filled || std::memcmp(&info, &zero, sizeof info) != 0;
     }},
    {"ui scaling",
     [](uint32_t id) { return tesk_set_ui_scaling(id, 1, 1920, 1080, nullptr, nullptr, nullptr); }},
};

// The services are not registered here, so each test decides from which point on the functions can
// find the compositor. Registered as a local of the test, they are withdrawn before these members
// are destroyed.
class WindowApiRefusalTest : public ::testing::Test {
protected:
    Vorel::Assets assets;
    Tesk::Compositor compositor{assets};
    Vorel::UiRegistry uiRegistry;
};

TEST_F(WindowApiRefusalTest, WithoutCompositorOrForUnknownWindowsNothingHappens) {
    for (const auto& [name, call] : windowFunctions) {
        EXPECT_FALSE(call(1)) << name << " without compositor";
    }
    // Without a compositor the result is -1, which keeps that case apart from 0, a compositor that
    // has no windows.
    EXPECT_EQ(tesk_list_windows(nullptr, 0), -1);
    EXPECT_FALSE(tesk_cleanup_compositor());

    TeskGlobal::ScopedServices services({&assets, nullptr, nullptr, &compositor, &uiRegistry});
    for (const auto& [name, call] : windowFunctions) {
        EXPECT_FALSE(call(1)) << name << " for an unknown window";
    }
    // The nines show that a list of no windows writes nothing into the buffer.
    uint32_t ids[2] = {9, 9};
    EXPECT_EQ(tesk_list_windows(ids, 2), 0);
    EXPECT_EQ(ids[0], 9u);
    EXPECT_TRUE(tesk_cleanup_compositor());
}

TEST_F(WindowApiRefusalTest, ArgumentsOutsideTheirRangeAreRefusedFirst) {
    TeskGlobal::ScopedServices services({&assets, nullptr, nullptr, &compositor, &uiRegistry});
    // The window is known from here on, so the refusals below cannot come from an unknown id.
    auto& record = compositor.windows[3];
    record = std::make_unique<Vorel::Window>();
    record->id = 3;
    record->width = 1280;
    record->height = 40;
    EXPECT_FALSE(tesk_set_keyboard_interactivity(3, 3));
    EXPECT_FALSE(tesk_get_scale_status(3, nullptr, 8));
    EXPECT_FALSE(tesk_get_window_info(3, nullptr));
    const float nan = std::nanf("");
    // Modes -1 and 4 lie just outside the range, and the sizes must be positive. NaN needs its own
    // row because every ordered comparison with it is false, so a plain test for width <= 0 would
    // let it pass.
    const std::tuple<int32_t, float, float> scalings[] = {
        {-1, 1920, 1080}, {4, 1920, 1080}, {1, 0, 1080}, {1, 1920, -1}, {1, nan, 1080}};
    for (const auto& [mode, width, height] : scalings) {
        EXPECT_FALSE(tesk_set_ui_scaling(3, mode, width, height, nullptr, nullptr, nullptr));
    }
    // A refused scaling must not leave an entry for the window in the registry.
    EXPECT_TRUE(uiRegistry.windows.empty());

    // A record without renderer or client: the window is known, its outputs are not.
    EXPECT_TRUE(tesk_window_exists(3));
    EXPECT_FALSE(tesk_set_window_clear_color(3, 0, 0, 0, 1));
    EXPECT_FALSE(tesk_set_pointer_events(3, true));
    EXPECT_FALSE(tesk_set_window_title(3, "bar"));
    TeskWindowInfo info;
    EXPECT_TRUE(tesk_get_window_info(3, &info));
    EXPECT_EQ(info.exists, 1);
    EXPECT_EQ(info.width, 1280);
    // A window without a role reports empty text, not leftover bytes from the uninitialised
    // record.
    EXPECT_STREQ(info.role, "");
    uint32_t id = 0;
    EXPECT_EQ(tesk_list_windows(&id, 1), 1);
    EXPECT_EQ(id, 3u);

    float width = 0;
    float height = 0;
    float scale = 0;
    // Mode 2 fits the width: the scale is 1280 / 1920, about 0.667, and the window's height of 40
    // divided by it gives 60 units. The reference height of 1080 does not enter the result.
    EXPECT_TRUE(tesk_set_ui_scaling(3, 2, 1920, 1080, &width, &height, &scale));
    EXPECT_FLOAT_EQ(scale, 1280.0f / 1920.0f);
    EXPECT_FLOAT_EQ(width, 1920.0f);
    EXPECT_FLOAT_EQ(height, 60.0f);
    // Read before the window is destroyed below, as record refers to an entry inside
    // compositor.windows and must not be used afterwards.
    EXPECT_TRUE(record->redrawWanted);
    EXPECT_TRUE(tesk_destroy_window(3));
    EXPECT_FALSE(tesk_window_exists(3));
}

TEST_F(WindowApiRefusalTest, ListingCopiesAtMostTheCapacityAndCountsEveryWindow) {
    TeskGlobal::ScopedServices services({&assets, nullptr, nullptr, &compositor, &uiRegistry});
    for (uint32_t id = 1; id <= 5; ++id) {
        compositor.windows[id] = std::make_unique<Vorel::Window>();
    }
    EXPECT_EQ(tesk_list_windows(nullptr, 0), 5);
    // The third element lies beyond the capacity of 2 passed below, so its 99 must survive.
    uint32_t ids[3] = {0, 0, 99};
    EXPECT_EQ(tesk_list_windows(ids, 2), 5);
    // The order of the ids is not fixed, so the checks ask only for two different ones, with
    // bounds from the range 1 to 5.
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_GE(ids[0], 1u);
    EXPECT_LE(ids[1], 5u);
    EXPECT_EQ(ids[2], 99u);
    // A negative capacity counts the windows just as 0 does, instead of being taken as a large
    // size.
    EXPECT_EQ(tesk_list_windows(ids, -1), 5);
}

} // namespace

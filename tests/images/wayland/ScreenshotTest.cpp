/*
 * Captures one coloured window of the test compositor through tesk_screenshot_capture and checks
 * what lands in the image store under /ram/screenshot/. SetUp leaves red on the output while green
 * waits as the next clear colour, so the colour of a picture tells whether it shows the output as
 * it stands or a newly drawn frame. The vulkan source is compared with the window's own frames,
 * the wayland source with pixels that the compositor's control channel reports independently.
 */
#include "WindowImagesFixture.h"

#include "images/tesk_image.h"
#include "renderer/TexturePool.h"

#include <cstdio>
#include <string>

namespace TeskTest {
namespace {

// Counts the refreshes of one texture key.
void countRefresh(void* user, const std::string&, vk::Texture&) {
    // The user pointer is the int handed to add_listener, so that int has to live for as long as
    // the listener can be called.
    ++*static_cast<int*>(user);
}

// A 320 x 240 toplevel, cleared in a colour of its own, at the top-left
// corner of the first output (1280 x 720) of the test compositor.
class ScreenshotTest : public WindowImagesFixture {
protected:
    using WindowImagesFixture::WindowImagesFixture;
    void SetUp() override {
        id_ = openWindow(320, 240);
        // With the window at the origin, output and window coordinates are the same: (10, 10) is
        // inside it and (600, 400) is beside it.
        control().run("window app_id=tesk-images move 0 0");
        ASSERT_TRUE(presentColour(id_, 1.0f, 0.0f, 0.0f));
        ASSERT_TRUE(showsColour(10, 10, 0xff0000));
        // Set but not presented here. The output goes on showing red, so green in a picture means
        // a frame was drawn after this point.
        window(id_).renderer->set_clear_color(0.0f, 1.0f, 0.0f, 1.0f);
    }
    // Answers 1 when the picture was stored and 0 when the capture failed.
    int vulkan(const char* id) {
        return tesk_screenshot_capture(id_, id, "vulkan", nullptr, false, false);
    }

    uint32_t id_ = 0;
};

TEST_F(ScreenshotTest, TheVulkanSourceCopiesTheWindowsNextFrame) {
    uiRegistry_.ensure(id_, 320, 240);
    int refreshes = 0;
    window(id_).renderer->texturePool->add_listener("/ram/screenshot/frame", countRefresh,
                                                    &refreshes);
    // Each call draws a frame of its own: the clear colour set since shows.
    ASSERT_EQ(vulkan("frame"), 1);
    std::optional<Picture> frame = stored("/ram/screenshot/frame");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 240);
    EXPECT_EQ(frame->at(160, 120), green);
    EXPECT_GE(refreshes, 1);
    // The number of refreshes per capture is left open, so the second capture is measured against
    // this count and not against a fixed number.
    const int afterFirst = refreshes;
    window(id_).renderer->set_clear_color(0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ(vulkan("frame"), 1);
    EXPECT_EQ(stored("/ram/screenshot/frame")->at(160, 120), blue);
    EXPECT_GT(refreshes, afterFirst);
    EXPECT_TRUE(window(id_).renderer->texturePool->try_get("/ram/screenshot/frame"));
}

// A null id is stored as "default", while an empty one is kept and leaves a key ending in the
// slash. The unknown display HEADLESS-9 fails the wayland source but not the vulkan one. Source
// names are case-sensitive, and a failed call must leave nothing under its key.
TEST_F(ScreenshotTest, KeysAndSourcesFollowTheirRules) {
    uiRegistry_.ensure(id_, 320, 240);
    const struct {
        const char* id;
        const char* source;
        const char* display;
        int result;
        const char* key;
    } rows[] = {
        {nullptr, "vulkan", nullptr, 1, "/ram/screenshot/default"},
        {"", "vulkan", "HEADLESS-9", 1, "/ram/screenshot/"},
        {"text", nullptr, nullptr, 1, "/ram/screenshot/text"},
        {"named", "wayland", "HEADLESS-1", 1, "/ram/screenshot/named"},
        {"unknown display", "wayland", "HEADLESS-9", 0, "/ram/screenshot/unknown display"},
        {"capitalised", "Vulkan", nullptr, 0, "/ram/screenshot/capitalised"},
        {"other", "x11", nullptr, 0, "/ram/screenshot/other"},
    };
    for (const auto& row : rows) {
        // Appending a null char pointer to a std::string is undefined, so a null source is spelt
        // out.
        const std::string name = std::string(row.key) + " " + (row.source ? row.source : "NULL");
        EXPECT_EQ(tesk_screenshot_capture(id_, row.id, row.source, row.display, false, false),
                  row.result)
            << name;
        // Each row has a key of its own, so a picture stored by an earlier row cannot hide a
        // failure.
        EXPECT_EQ(tesk_image_exists(row.key), row.result == 1) << name;
    }
    EXPECT_EQ(tesk_screenshot_capture(id_ + 100, "window", "vulkan", nullptr, false, false), 0);
    EXPECT_FALSE(tesk_image_exists("/ram/screenshot/window"));
}

TEST_F(ScreenshotTest, TheWaylandSourceShowsTheWholeOutput) {
    for (const bool cursor : {false, true}) {
        // The null source yields the whole 1280 x 720 output here, so it stands for wayland.
        ASSERT_EQ(tesk_screenshot_capture(id_, "output", nullptr, "HEADLESS-1", cursor, false), 1);
        const std::optional<Picture> output = stored("/ram/screenshot/output");
        ASSERT_TRUE(output);
        EXPECT_EQ(output->width, 1280);
        EXPECT_EQ(output->height, 720);
        EXPECT_EQ(output->at(10, 10), red);
        // The pixel comes packed as 0xRRGGBB: 0x102030 would unpack to 16, 32, 48, with alpha
        // taken as 255.
        const uint32_t beside = control().pixel(600, 400);
        EXPECT_EQ(output->at(600, 400),
                  (Rgba{int(beside >> 16), int(beside >> 8 & 0xff), int(beside & 0xff), 255}));
    }
}

// The compositor's capture draws the pointer's cursor on request.
class CursorScreenshotTest : public ScreenshotTest {
protected:
    CursorScreenshotTest() : ScreenshotTest({.screencopyPicture = true}) {}
    // 24 x 24 pixels at (96, 96) as the region command answers them.
    static std::string regionOf(const Picture& picture) {
        std::string hex;
        // Holds six hex digits and the terminating null. A red pixel becomes ff0000, and the
        // region gives 24 * 24 * 6 = 3456 characters; alpha is left out.
        char word[7];
        for (int y = 96; y < 120; ++y)
            for (int x = 96; x < 120; ++x) {
                const Rgba pixel = picture.at(x, y);
                std::snprintf(word, sizeof word, "%02x%02x%02x", pixel[0], pixel[1], pixel[2]);
                hex += word;
            }
        return hex;
    }
};

TEST_F(CursorScreenshotTest, TheCursorIsPaintedOnlyWhenAsked) {
    control().run("pointer move 100 100");
    // The window has heard of the pointer and set its cursor.
    settle();
    settle();
    std::string regions[2];
    for (const bool cursor : {false, true}) {
        ASSERT_EQ(tesk_screenshot_capture(id_, "cursor", "wayland", nullptr, cursor, false), 1);
        // The bool serves as the index: 0 without the cursor, 1 with it. The text is a copy, so
        // the second capture may replace the stored picture.
        regions[cursor] = regionOf(*stored("/ram/screenshot/cursor"));
        const CompositorAnswer shown =
            control().run(std::string("region 96 96 24 24") + (cursor ? " cursor" : ""));
        ASSERT_EQ(shown.words().size(), 1u);
        EXPECT_EQ(regions[cursor], shown.words()[0]) << "cursor " << cursor;
    }
    // Without this, a cursor missing from both the capture and the compositor's answer would still
    // pass.
    EXPECT_NE(regions[0], regions[1]);
}

TEST_F(ScreenshotTest, AWindowThatDoesNotRenderGivesUpAndItsFrameServesTheNextCall) {
    compositor_.setWindowRenderingEnabled(id_, false);
    uiRegistry_.ensure(id_, 320, 240);
    EXPECT_EQ(vulkan("late"), 0);
    EXPECT_FALSE(tesk_image_exists("/ram/screenshot/late"));
    // No frame was drawn: the redraw asked for is still wanted.
    EXPECT_TRUE(window(id_).redrawWanted);
    EXPECT_FALSE(window(id_).needsPresent);
    // The copy asked for is still pending: the next frame carries it.
    compositor_.setWindowRenderingEnabled(id_, true);
    ASSERT_TRUE(presentColour(id_, 0.0f, 1.0f, 0.0f));
    window(id_).renderer->set_clear_color(0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ(vulkan("late"), 1);
    // Green, not the blue set just before the call: the picture comes from the frame presented
    // once rendering was enabled again.
    EXPECT_EQ(stored("/ram/screenshot/late")->at(160, 120), green);
}

} // namespace
} // namespace TeskTest

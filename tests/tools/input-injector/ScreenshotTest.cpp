/*
 * Checks the screenshot helper against a scene with known pixels: a one-colour window at a fixed
 * place on a plain background. Captures are taken of an output or of a region, then compared by
 * size and by colour within a tolerance. The tests also pin down the life of the picture file,
 * which goes away with its Screenshot unless a colour check failed. Tests that make a check fail
 * on purpose therefore delete the file themselves.
 */
#include "tests/support/wayland/Screenshot.h"

#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestToplevel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace TeskTest {
namespace {

using ::testing::HasSubstr;

// Written without alpha, as the colour checks ignore it; the window fill adds an opaque FF on top.
constexpr uint32_t windowColour = 0x3366CC;
constexpr uint32_t backgroundColour = 0x203040;
// Largest difference allowed in each of red, green and blue.
constexpr int tolerance = 3;

// A 400x300 window of one colour floating at 100,100 on the 1280x720
// background of the first output.
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        compositor_.exportEnvironment();
        window_ = std::make_unique<TestToplevel>("pixel-check");
        // Mapped first: sway has no window to float before.
        window_->fillWithShm(0xFF000000 | windowColour);
        compositor_.swaymsg("[title=pixel-check] floating enable, border none, resize set 400 300, "
                            "move position 100 100");
        // The new size reaches the window as an event, so it has to be dispatched before drawing
        // again.
        ASSERT_TRUE(window_->dispatchUntil([&] { return window_->width() == 400; }));
        // The first buffer had the size from before the resize; this one fills the 400x300 window.
        window_->fillWithShm(0xFF000000 | windowColour);
    }

    // Declared before the window so that it is destroyed after it, and the window never outlives
    // its compositor.
    HeadlessCompositor compositor_{{.kind = CompositorKind::Sway}};
    std::unique_ptr<TestToplevel> window_;
};

struct ExpectedPixel {
    int x;
    int y;
    uint32_t colour;
};

TEST_F(ScreenshotTest, OutputShowsTheWindowOnTheBackground) {
    const Screenshot shot = Screenshot::ofOutput(compositor_);
    EXPECT_EQ(shot.width(), 1280);
    EXPECT_EQ(shot.height(), 720);
    // The window covers x from 100 to 499 and y from 100 to 399. The points sit on its outermost
    // pixels and just beyond them, so an error of one pixel in place or size shows.
    const ExpectedPixel pixels[] = {
        {100, 100, windowColour},      {499, 399, windowColour},     {300, 250, windowColour},
        {99, 100, backgroundColour},   {500, 399, backgroundColour}, {0, 0, backgroundColour},
        {1279, 719, backgroundColour},
    };
    for (const ExpectedPixel& pixel : pixels)
        EXPECT_TRUE(shot.colourNear(pixel.x, pixel.y, pixel.colour, tolerance));
}

TEST_F(ScreenshotTest, RegionIsCutFromTheLayout) {
    // Picture coordinates start at the region's corner: the window's first pixel becomes 100 - 90
    // = 10, and its last 499 - 90 = 409 across and 399 - 90 = 309 down.
    const Screenshot shot =
        Screenshot::ofRegion(compositor_, {.x = 90, .y = 90, .width = 420, .height = 320});
    EXPECT_EQ(shot.width(), 420);
    EXPECT_EQ(shot.height(), 320);
    EXPECT_TRUE(shot.colourNear(10, 10, windowColour, tolerance));
    EXPECT_TRUE(shot.colourNear(409, 309, windowColour, tolerance));
    EXPECT_TRUE(shot.colourNear(9, 9, backgroundColour, tolerance));
    EXPECT_TRUE(shot.colourNear(410, 310, backgroundColour, tolerance));
}

TEST_F(ScreenshotTest, PassingChecksLeaveNoPicture) {
    // Lives outside the block, because the path is needed after the Screenshot has been destroyed.
    std::filesystem::path file;
    {
        const Screenshot shot = Screenshot::ofOutput(compositor_);
        file = shot.file();
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_TRUE(shot.colourNear(0, 0, backgroundColour, tolerance));
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ScreenshotTest, FailedCheckKeepsThePictureAndSaysWhere) {
    std::filesystem::path file;
    {
        const Screenshot shot = Screenshot::ofOutput(compositor_);
        file = shot.file();
        // The result is stored instead of being passed to EXPECT_TRUE, so this intended failure
        // can be examined without failing the test.
        const ::testing::AssertionResult result = shot.colourNear(50, 50, 0xFF0000, tolerance);
        EXPECT_FALSE(result);
        EXPECT_THAT(result.message(), HasSubstr("pixel (50, 50) is #203040, expected #FF0000 "
                                                "within 3; picture kept at " +
                                                file.string()));
        // A later check that passes must not undo the decision to keep the picture.
        EXPECT_TRUE(shot.colourNear(0, 0, backgroundColour, tolerance));
    }
    EXPECT_EQ(file.parent_path().filename(), "test-pictures");
    // The name is built from the suite, the test and the number of the capture within that test.
    EXPECT_EQ(file.filename(), "ScreenshotTest.FailedCheckKeepsThePictureAndSaysWhere-1.png");
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
}

TEST_F(ScreenshotTest, ToleranceAppliesToEachChannel) {
    const Screenshot shot = Screenshot::ofOutput(compositor_);
    // Every channel is off by exactly 3, the limit: 36 against 33, 69 against 66 and C9 against CC
    // in hexadecimal.
    EXPECT_TRUE(shot.colourNear(300, 250, 0x3669C9, 3));
    // Only blue is off, by 4 (CC to C8), and that alone must fail the check; a sum or average over
    // the channels would not do.
    EXPECT_FALSE(shot.colourNear(300, 250, 0x3366C8, 3));
    EXPECT_TRUE(shot.colourNear(300, 250, 0xFF3366CC, 0)) << "alpha is ignored";
    // The failed check above made the picture stay.
    std::filesystem::remove(shot.file());
}

TEST_F(ScreenshotTest, PointOutsideThePictureFails) {
    const Screenshot shot =
        Screenshot::ofRegion(compositor_, {.x = 0, .y = 0, .width = 10, .height = 10});
    // Columns run from 0 to 9 in a picture 10 wide, so 10 is the first one outside.
    const ::testing::AssertionResult result = shot.colourNear(10, 0, backgroundColour, tolerance);
    EXPECT_FALSE(result);
    EXPECT_THAT(result.message(), HasSubstr("point (10, 0) lies outside the 10x10 picture"));
    // Reading a colour directly throws for a point outside, while colourNear reports it as a
    // failed check.
    EXPECT_THROW(shot.colourAt(0, -1), std::out_of_range);
    std::filesystem::remove(shot.file());
}

TEST_F(ScreenshotTest, NumbersTheCapturesOfATest) {
    const Screenshot first = Screenshot::ofOutput(compositor_);
    const Screenshot second = Screenshot::ofOutput(compositor_);
    // Counting starts at 1 within the test, and the two numbers keep pictures that exist side by
    // side apart.
    EXPECT_EQ(first.file().filename(), "ScreenshotTest.NumbersTheCapturesOfATest-1.png");
    EXPECT_EQ(second.file().filename(), "ScreenshotTest.NumbersTheCapturesOfATest-2.png");
}

TEST_F(ScreenshotTest, UnknownOutputCannotBeCaptured) {
    try {
        Screenshot::ofOutput(compositor_, "HEADLESS-9");
        FAIL() << "captured an output that does not exist";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("grim could not capture the screen"));
        // The message must name the output asked for, so that a mistyped name can be spotted.
        EXPECT_THAT(error.what(), HasSubstr("HEADLESS-9"));
    }
}

TEST(ScreenshotScale, PictureHasTheOutputsPixels) {
    // The size is given in physical pixels; at scale 2 the logical size is only 320x180, and the
    // picture must keep the full 640x360.
    HeadlessCompositor compositor({.width = 640, .height = 360, .scale = 2});
    const Screenshot shot = Screenshot::ofOutput(compositor);
    EXPECT_EQ(shot.width(), 640);
    EXPECT_EQ(shot.height(), 360);
    // The last physical pixel, which a picture taken at logical size would not contain.
    EXPECT_TRUE(shot.colourNear(639, 359, backgroundColour, tolerance));
}

} // namespace
} // namespace TeskTest

// Output capture against the test compositor's own pixels.
#include "WaylandFixture.h"

#include "platform/wayland/ScreencopyCapture.h"

#include <wayland-client.h>

namespace TeskTest {
namespace {

// A capture that is only slow on a loaded machine must not fail: only the
// test's own time-out may end one that should succeed.
constexpr std::chrono::minutes asLongAsTheTestMay{5};

uint32_t rgbAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    // The cast comes first so that the product is computed in std::size_t and not in int. At width
    // 1280 the point 5,5 starts at byte (5 x 1280 + 5) x 4 = 25620. Alpha is dropped, which lets
    // the result be compared with a plain 0xRRGGBB value.
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    return (uint32_t{rgba[at]} << 16) | (uint32_t{rgba[at + 1]} << 8) | rgba[at + 2];
}

class Screencopy : public WaylandFixture {
protected:
    Screencopy() : WaylandFixture({.secondOutput = true}) {}
};

TEST_F(Screencopy, ACaptureShowsWhatTheCompositorShows) {
    auto bar = makeLayer("top", 0, 40);
    present(*bar, 0xFFCC3311);
    auto corner = makeClient();
    ASSERT_TRUE(corner->initialize_with_location("floating", 0, 0, 64, 32, "bottom-right", "none", true,
                                                 "", INT32_MIN, "corner"));
    // A surface has to be configured before a buffer is attached to it, so drawing waits for that.
    ASSERT_TRUE(pumpUntil([&] { return corner->configured(); }));
    present(*corner, 0xFF22AA44);
    // Both buffers must have reached the compositor before the capture, or the picture could still
    // lack one of them.
    wl_display_roundtrip(session_->globals().display);

    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(bar->capture_output_rgba(rgba, width, height, "HEADLESS-1", false,
                                         asLongAsTheTestMay));
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 720);
    ASSERT_EQ(rgba.size(), 1280u * 720u * 4u);
    EXPECT_EQ(rgba[3], 255);
    // The points sit on both sides of each edge. The bar is 40 high, so row 39 belongs to it and
    // row 40 does not. The corner surface is 64x32 and begins at 1280 - 64 = 1216 and 720 - 32 =
    // 688, so 1216,688 is its first pixel and 1215,687 lies just outside.
    for (const auto& [x, y] : {std::pair{5, 5}, {640, 39}, {640, 40}, {1279, 719}, {1216, 688}, {1215, 687}}) {
        EXPECT_EQ(rgbAt(rgba, width, x, y), control().pixel(x, y)) << x << "," << y;
    }
    // Comparing with the compositor alone would also pass if neither surface were shown, so the
    // two drawn colours are checked by value.
    EXPECT_EQ(rgbAt(rgba, width, 5, 5), 0xCC3311u);
    EXPECT_EQ(rgbAt(rgba, width, 1279, 719), 0x22AA44u);
}

TEST_F(Screencopy, ACaptureOfTheSecondOutputAndOfNoOutput) {
    auto bar = makeLayer("top", 0, 40);
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(bar->capture_output_rgba(rgba, width, height, "HEADLESS-2", false,
                                         asLongAsTheTestMay));
    EXPECT_EQ(width, 1920);
    // The width returned by the capture serves as the row length here, so a wrong one would also
    // pick the wrong pixel.
    EXPECT_EQ(rgbAt(rgba, width, 10, 10), control().pixel(10, 10, "HEADLESS-2"));

    // Values no capture would produce: they show that a refused output name leaves the caller's
    // variables as they were.
    std::vector<uint8_t> untouched{7};
    int w = -1;
    int h = -1;
    EXPECT_FALSE(bar->capture_output_rgba(untouched, w, h, "DP-4", false));
    EXPECT_EQ(untouched, std::vector<uint8_t>{7});
    EXPECT_EQ(w, -1);
}

TEST_F(Screencopy, ACaptureTheCompositorNeverCompletesGivesUp) {
    auto bar = makeLayer("top", 0, 40);
    control().run("output set HEADLESS-2 frozen on");
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    // Taken before the call, so the measured time covers the whole attempt.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(bar->capture_output_rgba(rgba, width, height, "HEADLESS-2", false));
    // Giving up early would be as wrong as hanging: the default limit has to run out in full
    // before the call returns false.
    EXPECT_GE(std::chrono::steady_clock::now() - start, ScreencopyCapture::timeLimit);
    EXPECT_TRUE(rgba.empty());
    // The connection is in order afterwards, and a thawed output is captured.
    control().run("output set HEADLESS-2 frozen off");
    EXPECT_TRUE(bar->capture_output_rgba(rgba, width, height, "HEADLESS-2", false,
                                         asLongAsTheTestMay));
}

class ScreencopyUnavailable : public WaylandFixture {
protected:
    // The compositor runs without the screencopy global, so there is nothing to ask for a frame.
    ScreencopyUnavailable() : WaylandFixture({.without = "zwlr_screencopy_manager_v1"}) {}
};

TEST_F(ScreencopyUnavailable, NoCaptureWithoutTheProtocol) {
    auto bar = makeLayer("top", 0, 40);
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    EXPECT_FALSE(bar->capture_output_rgba(rgba, width, height, "", false));
}

class ScreencopyWithoutShm : public WaylandFixture {
protected:
    // The compositor describes its frames without a shared-memory buffer, the kind this capture
    // needs.
    ScreencopyWithoutShm() : WaylandFixture({.screencopyDmabufOnly = true}) {}
};

TEST_F(ScreencopyWithoutShm, ADescriptionWithoutAnShmBufferFailsAtItsEnd) {
    auto bar = makeLayer("top", 0, 40);
    // Filled beforehand, so that clearing or overwriting the results on failure would be noticed.
    std::vector<uint8_t> rgba{1, 2, 3};
    int width = 7;
    int height = 9;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(bar->capture_output_rgba(rgba, width, height, "", false));
    // It ended at buffer_done, not at the time limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, ScreencopyCapture::timeLimit);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 9);
    // The session is still sound afterwards.
    EXPECT_EQ(wl_display_roundtrip(session_->globals().display) >= 0, true);
}

class ScreencopyRedescribed : public WaylandFixture {
protected:
    ScreencopyRedescribed() : WaylandFixture({.screencopyRedescribed = true}) {}
};

// The buffer was made for the first description; a second one, four times
// its size, arriving with the copy must not be read from it.
TEST_F(ScreencopyRedescribed, ADescriptionChangedAfterTheBufferWasMadeFailsTheCapture) {
    auto bar = makeLayer("top", 0, 40);
    std::vector<uint8_t> rgba{1, 2, 3};
    int width = 7;
    int height = 9;
    // Both descriptions are valid by themselves; it is the change between them that must end the
    // capture, before the results are touched.
    EXPECT_FALSE(bar->capture_output_rgba(rgba, width, height, "", false));
    EXPECT_EQ(rgba, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 9);
    // The failed copy must not have cost the connection: a negative result would mean that it is
    // broken.
    EXPECT_GE(wl_display_roundtrip(session_->globals().display), 0);
}

} // namespace
} // namespace TeskTest

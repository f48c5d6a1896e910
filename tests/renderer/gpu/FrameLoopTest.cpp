/*
 * Runs whole frames through the renderer on a Vulkan device and checks what each one answers,
 * along with the frame and present counters and the one-shot capture calls. Most tests start from
 * bringUp(); the gate test only opens a window and sets the renderer's fields by hand, so that it
 * meets the refusals that come before a device exists.
 */
#include "FrameFixture.h"

namespace TeskTest {
namespace {

using Kind = Vorel::RendererResultKind;
using Stage = Vorel::RendererStage;

class FrameLoopTest : public FrameFixture {};

TEST_F(FrameLoopTest, APresentedFrameReadsBackTheClearColour) {
    bringUp();
    renderer_->set_clear_color(0.5f, 0.5f, 0.5f, 1.0f);
    const CapturedFrame frame = captureFrame();
    ASSERT_EQ(frame.width, windowWidth);
    ASSERT_EQ(frame.height, windowHeight);
    // Four bytes a pixel with no padding between rows, checked before single pixels are looked up.
    ASSERT_EQ(frame.pixels.size(), std::size_t{windowWidth} * windowHeight * 4);
    // Half of 255 is 127.5, which an 8-bit channel can only hold as 127 or 128, hence a comparison
    // by nearness. Opposite corners show that the clear covered the whole image.
    EXPECT_TRUE(pixelNear(frame.at(0, 0), {128, 128, 128, 255}));
    EXPECT_TRUE(pixelNear(frame.at(windowWidth - 1, windowHeight - 1), {128, 128, 128, 255}));
    EXPECT_FALSE(renderer_->redraw_needed());
}

TEST_F(FrameLoopTest, FramesTakeTurnsAndPresentIdsGrow) {
    bringUp();
    // The index is read after the frame, when it already names the next one: starting at 0, three
    // frames leave 1, 0 and 1.
    for (std::size_t expected : {1u, 0u, 1u}) {
        EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Presentation, VK_SUCCESS, ""));
        EXPECT_EQ(renderer_->frame_backend->currentFrame, expected);
    }
    // Ids start at 1, so three frames use 1, 2 and 3.
    EXPECT_EQ(renderer_->window_backend->nextPresentId, 4u);
    EXPECT_EQ(renderer_->window_backend->generation.lastPresentId, 3u);
}

TEST_F(FrameLoopTest, GatesAnswerBeforeAnyVulkanCall) {
    openWindow();
    auto& renderer = *renderer_;
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Deferred, Stage::Swapchain, VK_SUCCESS,
                         "renderer is waiting for a usable surface"));
    EXPECT_TRUE(renderer.redraw_needed());
    renderer.presentation_suspended = true;
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Deferred, Stage::Surface, VK_SUCCESS,
                         "presentation is suspended"));
    // The suspension is still set here, so this also shows that a lost device outranks it.
    renderer.raw_device_lost = true;
    EXPECT_TRUE(resultIs(renderFrame(), Kind::FatalFailure, Stage::Recovery,
                         VK_ERROR_DEVICE_LOST,
                         "raw GPU device lost; restart the session after UI teardown"));
    renderer.raw_device_lost = false;
    renderer.presentation_suspended = false;

    // With an instance and a surface the frame loop brings the device up at
    // a usable size only.
    renderer.window_backend->instance = instance_->handle();
    renderer.window_backend->surface = makeSurface();
    // A height without a width is not a usable size yet.
    renderer.height = windowHeight;
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Deferred, Stage::Swapchain, VK_SUCCESS,
                         "renderer is waiting for a usable surface"));
    renderer.width = windowWidth;
    // The call that brings the device up answers with the Frames stage; presenting begins with the
    // call after it.
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Frames, VK_SUCCESS, ""));
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Presentation, VK_SUCCESS, ""));
}

TEST_F(FrameLoopTest, ACaptureIsOneShotAndRefusedWhilePending) {
    bringUp();
    ASSERT_TRUE(renderer_->supports_swapchain_capture());
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    EXPECT_FALSE(renderer_->poll_swapchain_capture(pixels, width, height));
    EXPECT_TRUE(renderer_->request_swapchain_capture());
    EXPECT_FALSE(renderer_->request_swapchain_capture());
    ASSERT_TRUE(renderFrame().ok());
    // The pixels can be polled only once the GPU has finished the frame that copies them.
    waitForGpu();
    EXPECT_TRUE(renderer_->poll_swapchain_capture(pixels, width, height));
    EXPECT_FALSE(renderer_->poll_swapchain_capture(pixels, width, height));
    EXPECT_EQ(renderer_->take_swapchain_capture_error(), "");
}

} // namespace
} // namespace TeskTest

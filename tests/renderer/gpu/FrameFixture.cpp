/*
 * Implements the steps that the pixel tests share: bringing up a renderer, keeping a current draw
 * pass, rendering, and reading frames back. A test calls bringUp() first, queues draws through
 * beginPass() or pass(), then renders with renderFrame() or captureFrame(). The free functions at
 * the end build the meshes to draw and compare the pixels read back.
 */
#include "FrameFixture.h"

#include <cstdlib>

namespace TeskTest {

std::array<int, 4> CapturedFrame::at(int x, int y) const {
    // Rows are tightly packed with four bytes per pixel: in a 64-pixel-wide frame (10, 10) starts
    // at (10 * 64 + 10) * 4 = 2600. Both coordinates must lie inside the frame, as the index is
    // not checked.
    const std::size_t offset = (static_cast<std::size_t>(y) * width + x) * 4;
    return {pixels[offset], pixels[offset + 1], pixels[offset + 2], pixels[offset + 3]};
}

void FrameFixture::bringUp(const std::string& faults) {
    openWindow(faults);
    // Set between opening the window and initialize(), so that the store is already in place when
    // the renderer comes up.
    renderer_->assets = &store_.assets;
    const auto result = initialize();
    ASSERT_TRUE(result.ok()) << result.message;
}

void FrameFixture::bringUpOverBlack() {
    bringUp();
    renderer_->set_clear_color(0, 0, 0, 1);
}

Vorel::RendererResult FrameFixture::renderFrame() {
    return capture([&] { return renderer_->render(); });
}

void FrameFixture::waitForGpu() {
    auto& frames = *renderer_->frame_backend;
    ASSERT_EQ(frames.wait(renderer_->window_backend->device, frames.lastSubmittedSerial,
                          30'000'000'000),
              VK_SUCCESS);
}

CapturedFrame FrameFixture::captureFrame() {
    CapturedFrame frame;
    EXPECT_TRUE(renderer_->request_swapchain_capture());
    const auto result = renderFrame();
    // ok() alone is not enough, because a frame that recovered from a lost device can also be ok
    // without having been presented.
    EXPECT_TRUE(result.ok() && result.stage == Vorel::RendererStage::Presentation)
        << result.message << output_.errors;
    // The capture is filled by the GPU, so polling comes only after the submitted work has
    // finished.
    waitForGpu();
    EXPECT_TRUE(renderer_->poll_swapchain_capture(frame.pixels, frame.width, frame.height))
        << renderer_->take_swapchain_capture_error();
    return frame;
}

Vorel::RendererResult FrameFixture::renderUntilRecovery(const std::function<void()>& draw,
                                                       std::string* printed) {
    Vorel::RendererResult result;
    for (int frame = 0; frame < 10 && result.stage != Vorel::RendererStage::Recovery; ++frame) {
        result = capture([&] {
            draw();
            return renderer_->render();
        });
        if (printed)
            *printed += output_.errors;
    }
    EXPECT_EQ(result.stage, Vorel::RendererStage::Recovery) << result.message;
    return result;
}

Vorel::DrawPass& FrameFixture::beginPass() {
    // The new pass is begun before emplace() destroys the old one, since the argument is evaluated
    // first.
    return pass_.emplace(renderer_->begin_draw_pass());
}

Vorel::DrawPass& FrameFixture::pass() {
    return pass_ ? *pass_ : beginPass();
}

std::shared_ptr<vkr::Model> quad(float x0, float y0, float x1, float y1,
                                 const std::array<float, 4>& colour) {
    auto model = std::make_shared<vkr::Model>();
    const auto [r, g, b, a] = colour;
    model->vertices = {{x0, y0, 0, r, g, b, a, 0, 0},
                       {x1, y0, 0, r, g, b, a, 1, 0},
                       {x1, y1, 0, r, g, b, a, 1, 1},
                       {x0, y1, 0, r, g, b, a, 0, 1}};
    // The two triangles share the diagonal from corner 0 to corner 2.
    model->indices = {0, 1, 2, 0, 2, 3};
    return model;
}

::testing::AssertionResult pixelNear(const std::array<int, 4>& actual,
                                     const std::array<int, 4>& expected, int tolerance) {
    // Stops at the first channel that is off but reports all four. With a tolerance of 2, 253
    // passes for 255 and 252 fails.
    for (std::size_t i = 0; i < 4; ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", "
                   << actual[3] << "), expected (" << expected[0] << ", " << expected[1] << ", "
                   << expected[2] << ", " << expected[3] << ") +- " << tolerance;
    }
    return ::testing::AssertionSuccess();
}

} // namespace TeskTest

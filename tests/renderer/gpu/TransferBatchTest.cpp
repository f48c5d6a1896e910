#include "FrameFixture.h"

#include "renderer/TexturePool.h"
#include "renderer/TextureSemantic.h"

#include <vector>

namespace TeskTest {
namespace {

constexpr std::array<float, 4> white{1, 1, 1, 1};

// A texture made while a frame is recorded (as a glyph page its text needs
// is), drawn over the left half of a black window.
class TransferBatchTest : public FrameFixture {
protected:
    void queueGreenTexture() {
        vk::TexturePool& pool = *renderer_->texturePool;
        pool.defer_upload("green", [&pool] {
            const std::vector<std::uint8_t> green{0, 255, 0, 255, 0, 255, 0, 255,
                                                  0, 255, 0, 255, 0, 255, 0, 255};
            pool.create_from_rgba("green", green.data(), 2, 2, false,
                                  vkr::TextureSemantic::Colour);
        });
        drawGreenTexture();
    }
    void drawGreenTexture() {
        pass().draw(renderer_->getLogicalToNDCTransform(),
                    quad(0, 0, windowWidth / 2.0f, windowHeight, white),
                    renderer_->texturePool->handle("green"));
    }
    void expectHalfGreen(const CapturedFrame& frame) {
        EXPECT_TRUE(pixelNear(frame.at(10, 10), greenPixel));
        EXPECT_TRUE(pixelNear(frame.at(windowWidth - 10, 10), blackPixel));
    }
};

TEST_F(TransferBatchTest, GoesToTheGpuInTheFramesOwnSubmission) {
    bringUpOverBlack();
    queueGreenTexture();
    ASSERT_TRUE(renderer_->request_swapchain_capture());
    const auto submits = VulkanLayerEnvironment::calls("vkQueueSubmit");
    const auto waits = VulkanLayerEnvironment::calls("vkWaitSemaphores");
    const auto result = renderFrame();
    ASSERT_TRUE(result.ok() && result.stage == Vorel::RendererStage::Presentation)
        << result.message;
    // Nothing submitted or waited for but the frame.
    EXPECT_EQ(VulkanLayerEnvironment::calls("vkQueueSubmit") - submits, 1u);
    EXPECT_EQ(VulkanLayerEnvironment::calls("vkWaitSemaphores") - waits, 0u);
    waitForGpu();
    CapturedFrame frame;
    ASSERT_TRUE(renderer_->poll_swapchain_capture(frame.pixels, frame.width, frame.height));
    expectHalfGreen(frame);
}

TEST_F(TransferBatchTest, OfAFrameThatIsNotSubmittedStillReachesTheTexture) {
    // Bring-up submits the white texture, the particle atlas and the
    // pipelines' warm-up: the fourth is the frame's.
    bringUp("fail=vkQueueSubmit@4:VK_ERROR_OUT_OF_HOST_MEMORY");
    renderer_->set_clear_color(0, 0, 0, 1);
    queueGreenTexture();
    const auto refused = renderFrame();
    EXPECT_EQ(refused.kind, Vorel::RendererResultKind::RetryableFailure);
    EXPECT_EQ(refused.stage, Vorel::RendererStage::Submission);
    // The next frame rebuilds the swapchain the refused one gave up.
    Vorel::RendererResult result;
    for (int frame = 0; frame < 3 && result.stage != Vorel::RendererStage::Presentation; ++frame) {
        beginPass();
        drawGreenTexture();
        result = renderFrame();
    }
    ASSERT_EQ(result.stage, Vorel::RendererStage::Presentation) << result.message;
    beginPass();
    drawGreenTexture();
    expectHalfGreen(captureFrame());
}

} // namespace
} // namespace TeskTest

#include "FrameFixture.h"

#include <algorithm>

namespace TeskTest {
namespace {

using ::testing::HasSubstr;

// The warm-up's one buffer holds geometry, a per-draw record and an
// indirect command.
constexpr VkBufferUsageFlags warmUpUsage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT |
                                           VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                                           VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;

std::size_t warmUpBuffers() {
    const auto buffers = VulkanLayerEnvironment::liveBuffers();
    return static_cast<std::size_t>(
        std::count_if(buffers.begin(), buffers.end(),
                      [](const auto& buffer) { return buffer.usage == warmUpUsage; }));
}

class PipelineWarmUpTest : public FrameFixture {
protected:
    // A red quad over the left half of a black window.
    CapturedFrame drawHalfRed() {
        renderer_->set_clear_color(0, 0, 0, 1);
        pass().draw(renderer_->getLogicalToNDCTransform(),
                    quad(0, 0, windowWidth / 2.0f, windowHeight, red), {});
        return captureFrame();
    }
    void expectHalfRed(const CapturedFrame& frame) {
        EXPECT_TRUE(pixelNear(frame.at(10, 10), redPixel));
        EXPECT_TRUE(pixelNear(frame.at(windowWidth - 10, 10), blackPixel));
    }
};

// With one sample and with four (a target of three attachments): the
// validation layer checks the warm-up's target against the render pass.
class PipelineWarmUpSamplesTest : public PipelineWarmUpTest,
                                  public ::testing::WithParamInterface<int> {};

TEST_P(PipelineWarmUpSamplesTest, DrawsAtBringUpAndLetsItsTargetGoOnceDone) {
    openWindow();
    renderer_->assets = &store_.assets;
    const auto submitsBefore = VulkanLayerEnvironment::calls("vkQueueSubmit");
    ASSERT_TRUE(initialize(GetParam()).ok());
    // The default texture's upload, the particle atlas's, then the warm-up.
    EXPECT_EQ(VulkanLayerEnvironment::calls("vkQueueSubmit") - submitsBefore, 3u);
    EXPECT_EQ(warmUpBuffers(), 1u);
    waitForGpu();
    expectHalfRed(drawHalfRed());
    EXPECT_EQ(warmUpBuffers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Samples, PipelineWarmUpSamplesTest, ::testing::Values(0, 4));

TEST_F(PipelineWarmUpTest, ATeardownWhoseWaitRunsOutFreesNothingTheGpuStillUses) {
    // The teardown's wait for the warm-up (the third wait: the default
    // texture's and the particle atlas's uploads come first) runs out, as on
    // a machine too loaded to compile the shader code in time; the
    // validation layer then reports anything destroyed while still in use.
    openWindow("fail=vkWaitSemaphores@3:VK_TIMEOUT");
    renderer_->assets = &store_.assets;
    ASSERT_TRUE(initialize(4).ok());
    capture([&] {
        renderer_->cleanup();
        return 0;
    });
    EXPECT_EQ(output_.errors, "Warning: the GPU has not finished this renderer's work; its device "
                              "stays until it has\n");
    // What the compositor does with such a renderer: it goes once the GPU is done.
    ASSERT_TRUE(renderer_->gpu_teardown_pending());
    Vorel::VulkanFrameBackend& frames = *renderer_->frame_backend;
    ASSERT_EQ(frames.wait(renderer_->window_backend->device, frames.lastSubmittedSerial,
                          120'000'000'000ull),
              VK_SUCCESS);
    renderer_->cleanup();
    EXPECT_EQ(renderer_->window_backend->device, VK_NULL_HANDLE);
}

TEST_F(PipelineWarmUpTest, OneThatCannotBeMadeCostsNothingButItsHeadStart) {
    // Five swapchain images have their framebuffers first.
    bringUp("fail=vkCreateFramebuffer@6:VK_ERROR_OUT_OF_DEVICE_MEMORY");
    EXPECT_THAT(output_.vulkanLog, HasSubstr("[vulkan] No pipeline warm-up: warm-up framebuffer\n"));
    EXPECT_EQ(output_.errors, "");
    EXPECT_EQ(warmUpBuffers(), 0u);
    expectHalfRed(drawHalfRed());
}

} // namespace
} // namespace TeskTest

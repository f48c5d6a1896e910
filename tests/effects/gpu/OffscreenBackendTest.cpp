/*
 * Checks rendering into textures and capturing of swapchain frames, with a Vulkan layer that
 * counts calls and injects faults. For a texture, a quad is recorded, the GPU is waited for, the
 * pass is rendered with its creations counted, and the texels are read back. A capture is
 * requested before a frame, copied with that frame, and polled once the frame is known to be
 * complete. The later fixtures replace the base SetUp to bring the renderer up under a fault or
 * with formats hidden, so what has been drawn before a test differs between them.
 */
#include "FrameFixture.h"

#include "renderer/CoordinateTransform.h"
#include "renderer/Texture.h"
#include "renderer/TexturePool.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"

#include <map>
#include <string>

namespace TeskTest {
namespace {

using Made = std::map<std::string, std::uint64_t>;

// The creations of each kind the call made, through the layer.
template <class Call>
Made creationsOf(Call&& call) {
    // A creation of a kind missing from this list goes unnoticed by the comparisons below.
    const char* const kinds[] = {"vkCreateImage", "vkCreateImageView", "vkAllocateMemory",
                                 "vkCreateRenderPass", "vkCreateFramebuffer"};
    // The layer's counts are running totals, so the calls made are the difference around the call.
    Made before;
    for (const char* kind : kinds)
        before[kind] = VulkanLayerEnvironment::calls(kind);
    call();
    Made made;
    for (const char* kind : kinds) {
        // A kind that was not called is left out, so an empty map means that nothing was created,
        // and expectations list just what they expect.
        if (const std::uint64_t now = VulkanLayerEnvironment::calls(kind); now != before[kind])
            made[kind] = now - before[kind];
    }
    return made;
}


class OffscreenBackendTest : public FrameFixture {
protected:
    // The black frame means that each test starts from a renderer that has already presented once.
    void SetUp() override {
        bringUpOverBlack();
        present(0, 0, 0);
    }
    vk::Texture& target(const std::string& key, int width, int height) {
        // The target takes the renderer's own colour format.
        return *renderer_->texturePool->create_render_target(key, width, height, false,
                                                             renderer_->get_color_format());
    }
    // A quad of the colour over the target's left half, on blue; what the
    // render created, and the texels.
    CapturedFrame renderInto(vk::Texture& texture, const std::array<float, 4>& colour,
                             Made& made) {
        const int width = static_cast<int>(texture.width);
        const int height = static_cast<int>(texture.height);
        beginPass().draw(Vorel::CoordinateTransform::createLogicalToNDCTransform(
                             static_cast<float>(width), static_cast<float>(height)),
                         quad(0, 0, width / 2.0f, static_cast<float>(height), colour), {});
        // With every frame done the render reuses the per-draw buffer one
        // took, and what it makes is the pass's alone.
        waitForGpu();
        // Just the render is counted; the read-back below stays outside, so what it creates cannot
        // upset the expected numbers.
        made = creationsOf([&] {
            EXPECT_TRUE(renderer_->render_element_to_texture(texture, width, height,
                                                             {0, 0, 1, 1}, glm::mat4(1.0f)));
        });
        CapturedFrame texels{{}, width, height};
        EXPECT_TRUE(renderer_->read_texture_rgba(texture, width, height, texels.pixels));
        return texels;
    }
    // A failed assertion here ends this helper alone, and the calling test goes on.
    void present(float red, float green, float blue) {
        renderer_->set_clear_color(red, green, blue, 1.0f);
        ASSERT_TRUE(renderFrame().ok());
    }
};

// The steps depend on their order, as each one's creations follow from what the step before left
// in the cache. A new target of the same size needs just its own view and framebuffer. A change of
// width replaces everything, and going back to the first size does so again, because the earlier
// size was not kept.
TEST_F(OffscreenBackendTest, ThePassCacheCreatesOnlyWhatAChangeNeeds) {
    vk::Texture& first = target("first", 64, 64);
    vk::Texture& second = target("second", 64, 64);
    vk::Texture& narrow = target("narrow", 32, 64);
    const struct {
        const char* name;
        vk::Texture* texture;
        Made made;
    } steps[] = {
        {"first render: pass, depth/stencil, view and framebuffer", &first,
         {{"vkCreateRenderPass", 1}, {"vkCreateImage", 1}, {"vkAllocateMemory", 1},
          {"vkCreateImageView", 2}, {"vkCreateFramebuffer", 1}}},
        {"the same target again", &first, {}},
        {"another target of the same size", &second,
         {{"vkCreateImageView", 1}, {"vkCreateFramebuffer", 1}}},
        {"another width", &narrow,
         {{"vkCreateRenderPass", 1}, {"vkCreateImage", 1}, {"vkAllocateMemory", 1},
          {"vkCreateImageView", 2}, {"vkCreateFramebuffer", 1}}},
        {"back to the first", &first,
         {{"vkCreateRenderPass", 1}, {"vkCreateImage", 1}, {"vkAllocateMemory", 1},
          {"vkCreateImageView", 2}, {"vkCreateFramebuffer", 1}}},
    };
    for (const auto& step : steps) {
        Made made;
        const CapturedFrame texels = renderInto(*step.texture, red, made);
        EXPECT_EQ(made, step.made) << step.name;
        EXPECT_TRUE(pixelNear(texels.at(2, 2), redPixel)) << step.name;
        // The probes fall on either side of the quad's edge at half the width: 64 wide gives an
        // edge at 32 and a probe at x = 62, and 32 wide gives 16 and 30.
        EXPECT_TRUE(pixelNear(texels.at(texels.width - 2, 2), bluePixel)) << step.name;
    }
    // The last step rendered into the first target, so without this call the next render would
    // create nothing, as in the second step.
    renderer_->offscreen_backend->destroyPassCache(*renderer_);
    Made made;
    renderInto(first, red, made);
    EXPECT_EQ(made, steps[0].made) << "after the cache was destroyed";
}

TEST_F(OffscreenBackendTest, WithFourSamplesTheTargetIsWrittenThroughTheResolve) {
    renderer_->set_msaa_sample_count(VK_SAMPLE_COUNT_4_BIT);
    // The size is unchanged; the resize and the frame after it are there to bring the new sample
    // count into use, which the assertion then confirms.
    renderer_->resize_surface(windowWidth, windowHeight);
    present(0, 0, 0);
    ASSERT_EQ(renderer_->window_backend->generation.sampleCount, VK_SAMPLE_COUNT_4_BIT);
    vk::Texture& texture = target("multisampled", 64, 64);
    Made made;
    // Three views are expected: the target's, the depth/stencil image's and the multisampled
    // colour image's.
    const CapturedFrame texels = renderInto(texture, {0, 1, 0, 1}, made);
    // A multisampled colour image beside the depth/stencil one.
    EXPECT_EQ(made, (Made{{"vkCreateRenderPass", 1}, {"vkCreateImage", 2},
                                       {"vkAllocateMemory", 2}, {"vkCreateImageView", 3},
                                       {"vkCreateFramebuffer", 1}}));
    EXPECT_TRUE(pixelNear(texels.at(2, 2), greenPixel));
    EXPECT_TRUE(pixelNear(texels.at(62, 62), bluePixel));
}

// One capture can be outstanding at a time: a new request is refused while one waits for its
// frame, and still refused once that frame has been rendered. The green frame comes before the
// poll, so a red result proves which frame was copied.
TEST_F(OffscreenBackendTest, ACaptureCopiesTheFirstFrameAfterItsRequestOnce) {
    ASSERT_TRUE(renderer_->request_swapchain_capture());
    EXPECT_FALSE(renderer_->request_swapchain_capture()) << "pending";
    present(1, 0, 0);
    EXPECT_FALSE(renderer_->request_swapchain_capture()) << "in flight or ready";
    // A later frame does not move the copy to itself.
    present(0, 1, 0);
    waitForGpu();
    CapturedFrame frame;
    ASSERT_TRUE(renderer_->poll_swapchain_capture(frame.pixels, frame.width, frame.height));
    EXPECT_EQ(frame.width, windowWidth);
    EXPECT_EQ(frame.height, windowHeight);
    // Four bytes a pixel with no row padding; the first factor is widened so that the product is
    // computed in std::size_t.
    EXPECT_EQ(frame.pixels.size(), std::size_t{windowWidth} * windowHeight * 4);
    // R, G, B, A whatever the swapchain's byte order.
    EXPECT_EQ(frame.at(5, 5), redPixel);
    EXPECT_FALSE(renderer_->poll_swapchain_capture(frame.pixels, frame.width, frame.height));
    EXPECT_EQ(frame.at(5, 5), redPixel) << "the second take leaves the bytes alone";
    EXPECT_EQ(renderer_->take_swapchain_capture_error(), "");

    // The earlier capture has been taken by now, so this refusal can come just from the missing
    // support.
    renderer_->offscreen_backend->setSwapchainCaptureSupported(false);
    EXPECT_FALSE(renderer_->request_swapchain_capture()) << "unsupported";
}

// The surface offers no B8G8R8A8 format, so the swapchain's bytes are
// already R, G, B, A and must not be swapped.
class RgbaSwapchainCaptureTest : public OffscreenBackendTest {
protected:
    void SetUp() override {
        // Both variants are hidden, since leaving either would let the renderer pick a format with
        // the other byte order.
        bringUp("hide-surface-format=VK_FORMAT_B8G8R8A8_SRGB;"
                "hide-surface-format=VK_FORMAT_B8G8R8A8_UNORM");
    }
};

TEST_F(RgbaSwapchainCaptureTest, AnRgbaSwapchainIsCopiedInItsOwnOrder) {
    const VkFormat format = renderer_->get_color_format();
    ASSERT_TRUE(format == VK_FORMAT_R8G8B8A8_SRGB || format == VK_FORMAT_R8G8B8A8_UNORM) << format;
    renderer_->set_clear_color(1, 0, 0, 1);
    const CapturedFrame frame = captureFrame();
    // Red tells the two orders apart: with its first and third bytes swapped it would read as
    // blue.
    EXPECT_EQ(frame.at(5, 5), redPixel);
}

// The timeline is never read, so the renderer learns of a finished frame
// only by waiting for it.
class UnreadTimelineCaptureTest : public OffscreenBackendTest {
protected:
    void SetUp() override {
        // The plus makes every read of the counter fail, from the first one on.
        bringUp("fail=vkGetSemaphoreCounterValue@1+:VK_ERROR_OUT_OF_HOST_MEMORY");
        present(0, 0, 0);
    }
};

TEST_F(UnreadTimelineCaptureTest, ACopyIsTakenOnlyOnceItsFrameIsKnownToHaveCompleted) {
    ASSERT_TRUE(renderer_->request_swapchain_capture());
    present(1, 0, 0);
    CapturedFrame frame;
    // Nothing has been waited for yet, so the poll must refuse and leave the buffer empty, even if
    // the GPU has in fact finished.
    EXPECT_FALSE(renderer_->poll_swapchain_capture(frame.pixels, frame.width, frame.height));
    EXPECT_TRUE(frame.pixels.empty());
    EXPECT_FALSE(renderer_->request_swapchain_capture()) << "still in flight";
    waitForGpu();
    ASSERT_TRUE(renderer_->poll_swapchain_capture(frame.pixels, frame.width, frame.height));
    EXPECT_EQ(frame.at(5, 5), redPixel);
    // The failing counter reads delay the capture but are not reported as an error of it.
    EXPECT_EQ(renderer_->take_swapchain_capture_error(), "");
}

// Just the fourth submission fails, so later frames can go through. No frame is presented in
// SetUp, as it would use up the fault before the test has made its request.
class CancelledCaptureTest : public OffscreenBackendTest {
protected:
    // The first frame's submission fails (after the default texture's, the
    // particle atlas's and the pipelines' warm-up).
    void SetUp() override { bringUp("fail=vkQueueSubmit@4:VK_ERROR_OUT_OF_HOST_MEMORY"); }
};

TEST_F(CancelledCaptureTest, AFrameThatWasNotSubmittedCancelsItsCopy) {
    ASSERT_TRUE(renderer_->request_swapchain_capture());
    EXPECT_FALSE(renderFrame().ok());
    EXPECT_EQ(renderer_->take_swapchain_capture_error(),
              "Screenshot capture was cancelled before submission");
    // Taking the error clears it, so a second call finds none.
    EXPECT_EQ(renderer_->take_swapchain_capture_error(), "");
    // The next request is taken; the frame after a failed one may go to
    // rebuilding what the failure left, so a few frames are given.
    ASSERT_TRUE(renderer_->request_swapchain_capture());
    renderer_->set_clear_color(0, 0, 1, 1);
    CapturedFrame frame;
    // Stops at the first attempt that yields pixels. The results of the frame and of the poll are
    // ignored because an attempt spent on rebuilding may give nothing.
    for (int attempt = 0; attempt < 3 && frame.pixels.empty(); ++attempt) {
        renderFrame();
        waitForGpu();
        renderer_->poll_swapchain_capture(frame.pixels, frame.width, frame.height);
    }
    ASSERT_FALSE(frame.pixels.empty());
    // Blue was set after the failed frame, so the pixels must come from the second request.
    EXPECT_TRUE(pixelNear(frame.at(5, 5), bluePixel));
}

} // namespace
} // namespace TeskTest

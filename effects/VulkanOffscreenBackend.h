/*
 * Implements the renderer's OffscreenBackend interface over two helper objects and a list of
 * pending submissions. The three parts have separate lifetimes: a capture follows the serial of a
 * normal frame, a submission follows the serial of its own one-shot buffer, and the pass cache
 * stays until its key or target changes or it is released. Whoever drives it must keep reporting
 * completed work through the collect calls, or finished buffers pile up.
 */
#pragma once

#include "effects/OffscreenPassCache.h"
#include "effects/SwapchainCapture.h"
#include "renderer/OffscreenBackend.h"

#include <vector>

namespace Vorel {

// Work beside the normal frame of one renderer: the copy of a presented
// frame, the one-shot command buffers of offscreen renders until their
// serial completes, and the pass cache of render-to-texture.
class VulkanOffscreenBackend : public OffscreenBackend {
public:
    void setSwapchainCaptureSupported(bool supported) override;
    bool swapchainCaptureSupported() const override;

    bool requestCapture(bool available) override;
    bool recordCapture(VkDevice device, VkPhysicalDevice physicalDevice,
                       VkCommandBuffer commandBuffer, VkImage swapchainImage, VkExtent2D extent,
                       VkFormat format) override;
    void onFrameSubmitted(std::uint64_t serial) override;
    void cancelUnsubmittedCapture(VkDevice device) override;
    void collectCapture(VkDevice device, std::uint64_t completedSerial) override;
    bool takeCapture(std::vector<std::uint8_t>& pixels, int& width, int& height) override;
    std::string takeCaptureError() override;

    // Tracking hands over the duty to free the buffer, so the caller must not free it as well.
    void trackSubmission(VkCommandBuffer commandBuffer, std::uint64_t serial) override;
    void collectSubmissions(VulkanFrameBackend& frames, VkDevice device) override;
    bool waitForSubmissions(VulkanFrameBackend& frames, VkDevice device,
                            std::uint64_t timeoutNs) override;
    void discardSubmissions(VulkanFrameBackend& frames) override;

    bool ensurePassCache(VulkanRenderer& renderer, VkImage target, int width, int height,
                         VkFormat colour, VkFormat depthStencil,
                         VkSampleCountFlagBits samples) override;
    VkRenderPass passCacheRenderPass() const override { return passCache_.renderPass(); }
    VkFramebuffer passCacheFramebuffer() const override { return passCache_.framebuffer(); }
    void forgetPassCacheTarget(VkImage target) override { passCache_.forgetTarget(target); }
    void destroyPassCache(VulkanRenderer& renderer) override;
    void shutdown(VkDevice device) override;

private:
    // One command buffer the GPU may still be executing, with the serial that tells when it is
    // done.
    struct Submission {
        VkCommandBuffer commandBuffer;
        std::uint64_t serial;
    };

    SwapchainCapture capture_;
    OffscreenPassCache passCache_;
    // Entries need no particular order, since collecting and waiting both look at the whole list.
    std::vector<Submission> submissions_;
};

} // namespace Vorel

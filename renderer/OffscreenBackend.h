#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vorel {

class VulkanFrameBackend;
class VulkanRenderer;

// Offscreen rendering and swapchain capture for one renderer; the effects
// library implements it.
class OffscreenBackend {
public:
    virtual ~OffscreenBackend() = default;

    // Written by every swapchain creation: whether its images can be copied from.
    virtual void setSwapchainCaptureSupported(bool supported) = 0;
    virtual bool swapchainCaptureSupported() const = 0;

    virtual bool requestCapture(bool available) = 0;
    virtual bool recordCapture(VkDevice device, VkPhysicalDevice physicalDevice,
                               VkCommandBuffer commandBuffer, VkImage swapchainImage,
                               VkExtent2D extent, VkFormat format) = 0;
    virtual void onFrameSubmitted(std::uint64_t serial) = 0;
    virtual void cancelUnsubmittedCapture(VkDevice device) = 0;
    virtual void collectCapture(VkDevice device, std::uint64_t completedSerial) = 0;
    virtual bool takeCapture(std::vector<std::uint8_t>& pixels, int& width, int& height) = 0;
    virtual std::string takeCaptureError() = 0;

    // One-shot command buffers kept until their serial completes.
    virtual void trackSubmission(VkCommandBuffer commandBuffer, std::uint64_t serial) = 0;
    virtual void collectSubmissions(VulkanFrameBackend& frames, VkDevice device) = 0;
    virtual bool waitForSubmissions(VulkanFrameBackend& frames, VkDevice device,
                                    std::uint64_t timeoutNs) = 0;
    virtual void discardSubmissions(VulkanFrameBackend& frames) = 0;

    // The render pass and framebuffer for rendering into the target image,
    // with the window pass's attachments.
    virtual bool ensurePassCache(VulkanRenderer& renderer, VkImage target, int width, int height,
                                 VkFormat colour, VkFormat depthStencil,
                                 VkSampleCountFlagBits samples) = 0;
    virtual VkRenderPass passCacheRenderPass() const = 0;
    virtual VkFramebuffer passCacheFramebuffer() const = 0;
    // The target image is about to be destroyed: nothing may keep naming it.
    virtual void forgetPassCacheTarget(VkImage target) = 0;
    virtual void destroyPassCache(VulkanRenderer& renderer) = 0;
    // Back to the empty state.
    virtual void shutdown(VkDevice device) = 0;
};

} // namespace Vorel

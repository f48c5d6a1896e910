#pragma once

#include "renderer/OffscreenBackend.h"

#include <vector>

namespace Vorel {

// Offscreen rendering and capture of one renderer. It tracks one-shot
// submissions and the capture flag; captures and the offscreen pass cache
// are not built yet, so requests are refused.
class VulkanOffscreenBackend : public OffscreenBackend {
public:
    void setSwapchainCaptureSupported(bool supported) override { captureSupported_ = supported; }
    bool swapchainCaptureSupported() const override { return captureSupported_; }

    bool requestCapture(bool available) override;
    bool recordCapture(VkDevice, VkPhysicalDevice, VkCommandBuffer, VkImage, VkExtent2D,
                       VkFormat) override;
    void onFrameSubmitted(std::uint64_t) override {}
    void cancelUnsubmittedCapture(VkDevice) override {}
    void collectCapture(VkDevice, std::uint64_t) override {}
    bool takeCapture(std::vector<std::uint8_t>& pixels, int& width, int& height) override;
    std::string takeCaptureError() override { return {}; }

    void trackSubmission(VkCommandBuffer commandBuffer, std::uint64_t serial) override;
    void collectSubmissions(VulkanFrameBackend& frames, VkDevice device) override;
    bool waitForSubmissions(VulkanFrameBackend& frames, VkDevice device,
                            std::uint64_t timeoutNs) override;
    void discardSubmissions(VulkanFrameBackend& frames) override;

    bool ensurePassCache(VulkanRenderer&, vk::Texture&, int, int, VkFormat, VkFormat,
                         VkSampleCountFlagBits) override;
    void destroyPassCache(VulkanRenderer&) override {}
    void shutdown(VkDevice) override;

private:
    struct Submission {
        VkCommandBuffer commandBuffer;
        std::uint64_t serial;
    };

    bool captureSupported_ = false;
    std::vector<Submission> submissions_;
};

} // namespace Vorel

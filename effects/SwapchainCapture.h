#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vorel {

// One copy of a presented swapchain image at a time: requested, recorded
// into the next frame after its render pass, collected once that frame's
// serial has completed, and taken once. Every failure ends the capture with
// an error text that is taken once.
class SwapchainCapture {
public:
    SwapchainCapture() = default;
    ~SwapchainCapture();
    SwapchainCapture(const SwapchainCapture&) = delete;
    SwapchainCapture& operator=(const SwapchainCapture&) = delete;

    void setSupported(bool supported) { supported_ = supported; }
    bool supported() const { return supported_; }

    bool request(bool available);
    bool record(VkDevice device, VkPhysicalDevice physicalDevice, VkCommandBuffer commandBuffer,
                VkImage image, VkExtent2D extent, VkFormat format);
    void onFrameSubmitted(std::uint64_t serial);
    void cancelUnsubmitted(VkDevice device);
    void collect(VkDevice device, std::uint64_t completedSerial);
    bool take(std::vector<std::uint8_t>& pixels, int& width, int& height);
    std::string takeError();
    // Ends any capture without a message and forgets the device.
    void shutdown(VkDevice device);

private:
    bool createStorage(VkDevice device, VkPhysicalDevice physicalDevice, VkDeviceSize bytes);
    void recordCopy(VkCommandBuffer commandBuffer, VkImage image, VkExtent2D extent) const;
    void releaseStorage(VkDevice device);
    void fail(std::string error);

    bool supported_ = false;
    bool pending_ = false;
    bool inFlight_ = false;
    bool ready_ = false;
    std::string error_;
    std::vector<std::uint8_t> pixels_;
    VkExtent2D extent_{0, 0};
    VkFormat format_ = VK_FORMAT_UNDEFINED;
    VkDeviceSize size_ = 0;
    VkBuffer buffer_ = VK_NULL_HANDLE;
    VkDeviceMemory memory_ = VK_NULL_HANDLE;
    std::uint64_t serial_ = 0;
    VkDevice device_ = VK_NULL_HANDLE;
};

} // namespace Vorel

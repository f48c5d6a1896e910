#pragma once

#include <vulkan/vulkan.h>

namespace TeskTest {

// A device without a surface on the instance's first physical device, with
// one queue of family 0 and the timelineSemaphore and synchronization2
// features a renderer's frame backend needs. Throws VulkanTestError when it
// cannot be made.
class VulkanHeadlessDevice {
public:
    explicit VulkanHeadlessDevice(VkInstance instance);
    ~VulkanHeadlessDevice();
    VulkanHeadlessDevice(const VulkanHeadlessDevice&) = delete;
    VulkanHeadlessDevice& operator=(const VulkanHeadlessDevice&) = delete;

    VkPhysicalDevice physicalDevice() const { return physicalDevice_; }
    VkDevice handle() const { return device_; }
    VkQueue queue() const { return queue_; }
    static constexpr uint32_t queueFamily = 0;

private:
    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    VkDevice device_ = VK_NULL_HANDLE;
    VkQueue queue_ = VK_NULL_HANDLE;
};

} // namespace TeskTest

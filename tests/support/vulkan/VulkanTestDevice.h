#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>

namespace TeskTest {

// The logical device a test window draws with: the first physical device
// that can present to the surface and offers VK_KHR_swapchain,
// VK_KHR_present_id and VK_KHR_present_wait, created with those extensions
// and the presentId, presentWait, timelineSemaphore and synchronization2
// features. Throws VulkanTestError when no device fits or creation fails.
class VulkanTestDevice {
public:
    VulkanTestDevice(VkInstance instance, VkSurfaceKHR surface);
    ~VulkanTestDevice();
    VulkanTestDevice(const VulkanTestDevice&) = delete;
    VulkanTestDevice& operator=(const VulkanTestDevice&) = delete;

    VkPhysicalDevice physicalDevice() const { return physicalDevice_; }
    VkDevice handle() const { return device_; }
    VkQueue queue() const { return queue_; }
    uint32_t queueFamily() const { return queueFamily_; }

    // A binary semaphore, or the kind the type info (pNext) asks for.
    VkSemaphore createSemaphore(const void* typeInfo = nullptr) const;
    VkResult waitForPresent(VkSwapchainKHR swapchain, uint64_t presentId, uint64_t timeoutNs) const;

private:
    void pickPhysicalDevice(VkInstance instance, VkSurfaceKHR surface);
    void createDevice();

    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    uint32_t queueFamily_ = 0;
    VkDevice device_ = VK_NULL_HANDLE;
    VkQueue queue_ = VK_NULL_HANDLE;
    PFN_vkWaitForPresentKHR waitForPresent_ = nullptr;
};

} // namespace TeskTest

/*
 * Makes a logical device with one queue on the first physical device the instance lists, and
 * destroys it once its work is done. The instance must outlive the object, since Vulkan requires
 * devices to be destroyed before their instance.
 */
#include "tests/support/vulkan/VulkanHeadlessDevice.h"

#include "tests/support/vulkan/VulkanTestEnumerate.h"
#include "tests/support/vulkan/VulkanTestError.h"

namespace TeskTest {

VulkanHeadlessDevice::VulkanHeadlessDevice(VkInstance instance) {
    physicalDevice_ =
        enumerateVk<VkPhysicalDevice>("vkEnumeratePhysicalDevices", [instance](
                                                                        uint32_t* count,
                                                                        VkPhysicalDevice* items) {
            return vkEnumeratePhysicalDevices(instance, count, items);
        }).at(0);
    // The braces zero the structure, so every feature not set by name stays off.
    VkPhysicalDeviceVulkan12Features vulkan12{};
    vulkan12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
    vulkan12.timelineSemaphore = VK_TRUE;
    VkPhysicalDeviceVulkan13Features vulkan13{};
    vulkan13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
    // The features reach vkCreateDevice as a chain: info points to vulkan13, which points to
    // vulkan12. All of them, and the queue priority, are locals that must live until that call
    // returns.
    vulkan13.pNext = &vulkan12;
    vulkan13.synchronization2 = VK_TRUE;
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{};
    queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queue.queueFamilyIndex = queueFamily;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.pNext = &vulkan13;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    requireVkSuccess(vkCreateDevice(physicalDevice_, &info, nullptr, &device_), "vkCreateDevice");
    vkGetDeviceQueue(device_, queueFamily, 0, &queue_);
}

VulkanHeadlessDevice::~VulkanHeadlessDevice() {
    // Vulkan allows a device to be destroyed only when none of its queues has work pending.
    vkDeviceWaitIdle(device_);
    vkDestroyDevice(device_, nullptr);
}

} // namespace TeskTest

#pragma once

#include "renderer/VkStructure.h"

#include <vulkan/vulkan_core.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Vorel {

// One Vulkan physical device as the renderer sees it, with its verdict. The
// stored structures keep their types; their pNext links are null, so a
// candidate stands alone and moves freely.
struct VulkanDeviceCandidate {
    struct QueueFamily {
        std::uint32_t index = 0;
        VkQueueFlags queueFlags = 0;
        std::uint32_t queueCount = 0;
        std::uint32_t timestampValidBits = 0;
        VkExtent3D minImageTransferGranularity{};
        // False when no surface was given or it was not queried for this device.
        bool presentationSupport = false;
    };

    struct Rejection {
        std::string code;
        std::string message;
    };

    std::string id;
    std::uint32_t index = 0;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceDriverProperties driverProperties =
        vkStructure<VkPhysicalDeviceDriverProperties>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES);
    VkPhysicalDeviceIDProperties idProperties =
        vkStructure<VkPhysicalDeviceIDProperties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES);
    VkPhysicalDeviceFeatures features{};
    VkPhysicalDeviceVulkan11Features vulkan11Features =
        vkStructure<VkPhysicalDeviceVulkan11Features>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES);
    VkPhysicalDeviceVulkan12Features vulkan12Features =
        vkStructure<VkPhysicalDeviceVulkan12Features>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES);
    VkPhysicalDeviceVulkan13Features vulkan13Features =
        vkStructure<VkPhysicalDeviceVulkan13Features>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES);
    VkPhysicalDevicePresentIdFeaturesKHR presentIdFeatures =
        vkStructure<VkPhysicalDevicePresentIdFeaturesKHR>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR);
    VkPhysicalDevicePresentWaitFeaturesKHR presentWaitFeatures =
        vkStructure<VkPhysicalDevicePresentWaitFeaturesKHR>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR);
    VkPhysicalDeviceMemoryProperties memoryProperties{};
    std::vector<VkExtensionProperties> extensions;
    std::vector<QueueFamily> queueFamilies;
    std::vector<VkSurfaceFormatKHR> surfaceFormats;
    std::vector<VkPresentModeKHR> presentModes;
    bool suitable = false;
    std::vector<Rejection> rejections;

    // The largest device-local heap in bytes; 0 without one.
    VkDeviceSize largestDeviceLocalHeap() const;
    std::array<std::uint8_t, VK_UUID_SIZE> deviceUuid() const;
};

} // namespace Vorel

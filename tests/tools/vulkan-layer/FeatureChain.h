#pragma once

#include "VkStructure.h"

#include <string_view>
#include <vector>

namespace TeskVulkanLayer {

// The feature structures the renderer looks at, linked from a features2
// root, all flags off. With `standalone` the pre-1.3 structures that repeat
// Vulkan 1.2/1.3 flags are linked too (a device create info must not carry
// both kinds).
struct FeatureChain {
    explicit FeatureChain(bool standalone = true);
    FeatureChain(const FeatureChain&) = delete;
    FeatureChain& operator=(const FeatureChain&) = delete;

    // Every flag of the chain that holds the named feature.
    std::vector<VkBool32*> flags(std::string_view feature);

    VkPhysicalDeviceFeatures2 root =
        vkStructure<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    VkPhysicalDeviceVulkan12Features vulkan12 = vkStructure<VkPhysicalDeviceVulkan12Features>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES);
    VkPhysicalDeviceVulkan13Features vulkan13 = vkStructure<VkPhysicalDeviceVulkan13Features>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES);
    VkPhysicalDevicePresentIdFeaturesKHR presentId =
        vkStructure<VkPhysicalDevicePresentIdFeaturesKHR>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR);
    VkPhysicalDevicePresentWaitFeaturesKHR presentWait =
        vkStructure<VkPhysicalDevicePresentWaitFeaturesKHR>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR);
    VkPhysicalDeviceTimelineSemaphoreFeatures timeline =
        vkStructure<VkPhysicalDeviceTimelineSemaphoreFeatures>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_TIMELINE_SEMAPHORE_FEATURES);
    VkPhysicalDeviceSynchronization2Features synchronization2 =
        vkStructure<VkPhysicalDeviceSynchronization2Features>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SYNCHRONIZATION_2_FEATURES);
    VkPhysicalDeviceDynamicRenderingFeatures dynamicRendering =
        vkStructure<VkPhysicalDeviceDynamicRenderingFeatures>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES);

private:
    bool standalone_;
};

} // namespace TeskVulkanLayer

#include "tools/vulkan-layer/InterceptSupport.h"
#include "tools/vulkan-layer/LayerEntryPoints.h"

// Surface queries only count calls and inject faults. A query that fails
// reports nothing: no support, no formats, no modes.
namespace TeskVulkanLayer {

VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceSurfaceSupportKHR(VkPhysicalDevice physicalDevice,
                                                                  uint32_t queueFamily,
                                                                  VkSurfaceKHR surface,
                                                                  VkBool32* supported) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::SurfaceSupport,
        [&](InstanceState& instance) {
            return instance.next().getSurfaceSupport(physicalDevice, queueFamily, surface,
                                                     supported);
        },
        [&] { *supported = VK_FALSE; });
}

VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceSurfaceCapabilitiesKHR(
    VkPhysicalDevice physicalDevice, VkSurfaceKHR surface, VkSurfaceCapabilitiesKHR* capabilities) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::SurfaceCapabilities,
        [&](InstanceState& instance) {
            return instance.next().getSurfaceCapabilities(physicalDevice, surface, capabilities);
        },
        [] {});
}

VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceSurfaceCapabilities2KHR(
    VkPhysicalDevice physicalDevice, const VkPhysicalDeviceSurfaceInfo2KHR* surfaceInfo,
    VkSurfaceCapabilities2KHR* capabilities) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::SurfaceCapabilities2,
        [&](InstanceState& instance) {
            return instance.next().getSurfaceCapabilities2(physicalDevice, surfaceInfo,
                                                           capabilities);
        },
        [] {});
}

VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceSurfaceFormatsKHR(VkPhysicalDevice physicalDevice,
                                                                  VkSurfaceKHR surface,
                                                                  uint32_t* count,
                                                                  VkSurfaceFormatKHR* formats) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::SurfaceFormats,
        [&](InstanceState& instance) {
            return instance.next().getSurfaceFormats(physicalDevice, surface, count, formats);
        },
        [&] { *count = 0; });
}

VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceSurfaceFormats2KHR(
    VkPhysicalDevice physicalDevice, const VkPhysicalDeviceSurfaceInfo2KHR* surfaceInfo,
    uint32_t* count, VkSurfaceFormat2KHR* formats) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::SurfaceFormats2,
        [&](InstanceState& instance) {
            return instance.next().getSurfaceFormats2(physicalDevice, surfaceInfo, count, formats);
        },
        [&] { *count = 0; });
}

VKAPI_ATTR VkResult VKAPI_CALL
GetPhysicalDeviceSurfacePresentModesKHR(VkPhysicalDevice physicalDevice, VkSurfaceKHR surface,
                                        uint32_t* count, VkPresentModeKHR* modes) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::SurfacePresentModes,
        [&](InstanceState& instance) {
            return instance.next().getSurfacePresentModes(physicalDevice, surface, count, modes);
        },
        [&] { *count = 0; });
}

} // namespace TeskVulkanLayer

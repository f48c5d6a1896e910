/*
 * Holds the function pointers through which the layer calls down for one VkInstance. load() builds
 * the table from the next vkGetInstanceProcAddr in the chain, InstanceState keeps its own copy,
 * and the intercepted calls read it through InstanceState::next(). Two instances can have
 * different tables, because their enabled extensions and the layers below them may differ.
 */
#pragma once

#include <vulkan/vulkan_core.h>

namespace TeskVulkanLayer {

// The next layer's (or the driver's) instance-level entry points that this
// layer calls. An entry point the instance does not offer stays null.
struct InstanceDispatch {
    // Set straight from load()'s argument, so it is the pointer the rest of the table was looked
    // up with.
    PFN_vkGetInstanceProcAddr getInstanceProcAddr = nullptr;
    PFN_vkDestroyInstance destroyInstance = nullptr;
    PFN_vkEnumeratePhysicalDevices enumeratePhysicalDevices = nullptr;
    // This and the two "2" queries below may come from the KHR name of the command instead of the
    // core one.
    PFN_vkEnumeratePhysicalDeviceGroups enumeratePhysicalDeviceGroups = nullptr;
    PFN_vkEnumerateDeviceExtensionProperties enumerateDeviceExtensionProperties = nullptr;
    PFN_vkGetPhysicalDeviceFeatures2 getPhysicalDeviceFeatures2 = nullptr;
    PFN_vkGetPhysicalDeviceProperties2 getPhysicalDeviceProperties2 = nullptr;
    PFN_vkCreateDevice createDevice = nullptr;
    PFN_vkGetPhysicalDeviceMemoryProperties getMemoryProperties = nullptr;
    // Surface and display members need instance extensions, so they can be null where the core
    // commands above are present.
    PFN_vkGetPhysicalDeviceSurfaceSupportKHR getSurfaceSupport = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR getSurfaceCapabilities = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceCapabilities2KHR getSurfaceCapabilities2 = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceFormatsKHR getSurfaceFormats = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceFormats2KHR getSurfaceFormats2 = nullptr;
    PFN_vkGetPhysicalDeviceSurfacePresentModesKHR getSurfacePresentModes = nullptr;
    PFN_vkDestroySurfaceKHR destroySurface = nullptr;
    // Direct displays
    PFN_vkGetDrmDisplayEXT getDrmDisplay = nullptr;
    PFN_vkAcquireDrmDisplayEXT acquireDrmDisplay = nullptr;
    PFN_vkReleaseDisplayEXT releaseDisplay = nullptr;
    PFN_vkGetPhysicalDeviceDisplayPropertiesKHR getDisplayProperties = nullptr;
    PFN_vkGetPhysicalDeviceDisplayProperties2KHR getDisplayProperties2 = nullptr;
    PFN_vkGetPhysicalDeviceDisplayPlanePropertiesKHR getDisplayPlaneProperties = nullptr;
    PFN_vkGetPhysicalDeviceDisplayPlaneProperties2KHR getDisplayPlaneProperties2 = nullptr;
    PFN_vkGetDisplayPlaneSupportedDisplaysKHR getDisplayPlaneSupportedDisplays = nullptr;
    PFN_vkGetDisplayModePropertiesKHR getDisplayModeProperties = nullptr;
    PFN_vkGetDisplayModeProperties2KHR getDisplayModeProperties2 = nullptr;
    PFN_vkGetDisplayPlaneCapabilitiesKHR getDisplayPlaneCapabilities = nullptr;
    PFN_vkGetDisplayPlaneCapabilities2KHR getDisplayPlaneCapabilities2 = nullptr;
    PFN_vkCreateDisplayModeKHR createDisplayMode = nullptr;
    PFN_vkCreateDisplayPlaneSurfaceKHR createDisplayPlaneSurface = nullptr;

    // Needs an instance that already exists: `next` must be the lookup function below this layer
    // for that same instance, or the calls would come back into this layer or reach another chain.
    static InstanceDispatch load(VkInstance instance, PFN_vkGetInstanceProcAddr next);
};

} // namespace TeskVulkanLayer

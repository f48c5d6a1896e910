/*
 * Fills a table of instance-level function pointers for one VkInstance by asking the next layer's
 * vkGetInstanceProcAddr for each command by name. CreateInstance runs this once the call below has
 * produced an instance, and hands the table to the new InstanceState. From then on the layer's
 * calls go down through the table without further name lookups.
 */
#include "tools/vulkan-layer/InstanceDispatch.h"

#include "tools/vulkan-layer/EntryPointLoader.h"

namespace TeskVulkanLayer {

InstanceDispatch InstanceDispatch::load(VkInstance instance, PFN_vkGetInstanceProcAddr next) {
    // The auto& parameter takes each member with its own PFN type, so one lambda serves commands
    // of differing signatures. The name string must match the member it fills: the compiler cannot
    // notice a mismatch, and a call through the wrong pointer would pass wrong arguments.
    const auto load = [&](auto& function, const char* core, const char* alias = nullptr) {
        loadEntryPoint(next, instance, function, core, alias);
    };
    InstanceDispatch dispatch;
    // Copied from the argument, since the lookup function is already at hand.
    dispatch.getInstanceProcAddr = next;
    load(dispatch.destroyInstance, "vkDestroyInstance");
    load(dispatch.enumeratePhysicalDevices, "vkEnumeratePhysicalDevices");
    // Core since Vulkan 1.1; on a 1.0 instance the command exists only under the KHR name, with
    // the same signature.
    load(dispatch.enumeratePhysicalDeviceGroups, "vkEnumeratePhysicalDeviceGroups",
         "vkEnumeratePhysicalDeviceGroupsKHR");
    load(dispatch.enumerateDeviceExtensionProperties, "vkEnumerateDeviceExtensionProperties");
    load(dispatch.getPhysicalDeviceFeatures2, "vkGetPhysicalDeviceFeatures2",
         "vkGetPhysicalDeviceFeatures2KHR");
    load(dispatch.getPhysicalDeviceProperties2, "vkGetPhysicalDeviceProperties2",
         "vkGetPhysicalDeviceProperties2KHR");
    load(dispatch.createDevice, "vkCreateDevice");
    load(dispatch.getMemoryProperties, "vkGetPhysicalDeviceMemoryProperties");
    // From here on the commands belong to instance extensions, so their pointers depend on what
    // the application enabled.
    load(dispatch.getSurfaceSupport, "vkGetPhysicalDeviceSurfaceSupportKHR");
    load(dispatch.getSurfaceCapabilities, "vkGetPhysicalDeviceSurfaceCapabilitiesKHR");
    load(dispatch.getSurfaceCapabilities2, "vkGetPhysicalDeviceSurfaceCapabilities2KHR");
    load(dispatch.getSurfaceFormats, "vkGetPhysicalDeviceSurfaceFormatsKHR");
    load(dispatch.getSurfaceFormats2, "vkGetPhysicalDeviceSurfaceFormats2KHR");
    load(dispatch.getSurfacePresentModes, "vkGetPhysicalDeviceSurfacePresentModesKHR");
    load(dispatch.destroySurface, "vkDestroySurfaceKHR");
    load(dispatch.getDrmDisplay, "vkGetDrmDisplayEXT");
    load(dispatch.acquireDrmDisplay, "vkAcquireDrmDisplayEXT");
    load(dispatch.releaseDisplay, "vkReleaseDisplayEXT");
    load(dispatch.getDisplayProperties, "vkGetPhysicalDeviceDisplayPropertiesKHR");
    load(dispatch.getDisplayProperties2, "vkGetPhysicalDeviceDisplayProperties2KHR");
    load(dispatch.getDisplayPlaneProperties, "vkGetPhysicalDeviceDisplayPlanePropertiesKHR");
    load(dispatch.getDisplayPlaneProperties2, "vkGetPhysicalDeviceDisplayPlaneProperties2KHR");
    load(dispatch.getDisplayPlaneSupportedDisplays, "vkGetDisplayPlaneSupportedDisplaysKHR");
    load(dispatch.getDisplayModeProperties, "vkGetDisplayModePropertiesKHR");
    load(dispatch.getDisplayModeProperties2, "vkGetDisplayModeProperties2KHR");
    load(dispatch.getDisplayPlaneCapabilities, "vkGetDisplayPlaneCapabilitiesKHR");
    load(dispatch.getDisplayPlaneCapabilities2, "vkGetDisplayPlaneCapabilities2KHR");
    load(dispatch.createDisplayMode, "vkCreateDisplayModeKHR");
    load(dispatch.createDisplayPlaneSurface, "vkCreateDisplayPlaneSurfaceKHR");
    return dispatch;
}

} // namespace TeskVulkanLayer

#include "tools/vulkan-layer/InstanceDispatch.h"

#include "tools/vulkan-layer/EntryPointLoader.h"

namespace TeskVulkanLayer {

InstanceDispatch InstanceDispatch::load(VkInstance instance, PFN_vkGetInstanceProcAddr next) {
    const auto load = [&](auto& function, const char* core, const char* alias = nullptr) {
        loadEntryPoint(next, instance, function, core, alias);
    };
    InstanceDispatch dispatch;
    dispatch.getInstanceProcAddr = next;
    load(dispatch.destroyInstance, "vkDestroyInstance");
    load(dispatch.enumeratePhysicalDevices, "vkEnumeratePhysicalDevices");
    load(dispatch.enumeratePhysicalDeviceGroups, "vkEnumeratePhysicalDeviceGroups",
         "vkEnumeratePhysicalDeviceGroupsKHR");
    load(dispatch.enumerateDeviceExtensionProperties, "vkEnumerateDeviceExtensionProperties");
    load(dispatch.getPhysicalDeviceFeatures2, "vkGetPhysicalDeviceFeatures2",
         "vkGetPhysicalDeviceFeatures2KHR");
    load(dispatch.getPhysicalDeviceProperties2, "vkGetPhysicalDeviceProperties2",
         "vkGetPhysicalDeviceProperties2KHR");
    load(dispatch.createDevice, "vkCreateDevice");
    load(dispatch.getSurfaceSupport, "vkGetPhysicalDeviceSurfaceSupportKHR");
    load(dispatch.getSurfaceCapabilities, "vkGetPhysicalDeviceSurfaceCapabilitiesKHR");
    load(dispatch.getSurfaceCapabilities2, "vkGetPhysicalDeviceSurfaceCapabilities2KHR");
    load(dispatch.getSurfaceFormats, "vkGetPhysicalDeviceSurfaceFormatsKHR");
    load(dispatch.getSurfaceFormats2, "vkGetPhysicalDeviceSurfaceFormats2KHR");
    load(dispatch.getSurfacePresentModes, "vkGetPhysicalDeviceSurfacePresentModesKHR");
    return dispatch;
}

} // namespace TeskVulkanLayer

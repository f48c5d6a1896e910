/*
 * Answers the surface queries of a physical device in one of two ways, chosen by looking the
 * surface up among the layer's own display surfaces. An own surface is answered from the display
 * surface helpers without asking the driver; another goes down the chain. Format lists are the
 * exception: once a format is hidden, the driver's list is read whole, filtered and written out
 * again, so that the counts and the items agree. Each query passes a last lambda that sets what
 * its outputs hold on failure.
 */
#include "tools/vulkan-layer/ArrayOutput.h"
#include "tools/vulkan-layer/DisplaySurfaceQueries.h"
#include "tools/vulkan-layer/InterceptSupport.h"
#include "tools/vulkan-layer/LayerEntryPoints.h"

#include <vector>

// Surface queries count calls and inject faults; the layer answers them for
// its own display surfaces and passes the others down, leaving out the
// formats it was asked to hide. A query that fails reports nothing: no
// support, no formats, no modes.
namespace TeskVulkanLayer {
namespace {

// An empty pointer means the surface is not one of the layer's own, which the callers use as their
// test. The shared pointer keeps the surface alive while a query reads it.
std::shared_ptr<DisplaySurface> displaySurface(InstanceState& instance, VkSurfaceKHR surface) {
    return instance.displaySurfaces().find(surface);
}

// True when the driver's list can be shown unchanged. The caller's count and array then go
// straight down; otherwise the list must be built by shownFormats().
bool formatsGoDown(InstanceState& instance, VkSurfaceKHR surface) {
    return !displaySurface(instance, surface) && instance.hiddenSurfaceFormats().empty();
}

// The formats the application is shown: the layer's own for its display
// surfaces, else those below, without the hidden ones.
VkResult shownFormats(InstanceState& instance, VkPhysicalDevice physicalDevice,
                      VkSurfaceKHR surface, std::vector<VkSurfaceFormatKHR>& formats) {
    // Stays VK_SUCCESS for a display surface, whose list needs no driver call.
    VkResult result = VK_SUCCESS;
    if (displaySurface(instance, surface))
        formats = displaySurfaceFormats();
    else
        result = readArray(
            [&](uint32_t* count, VkSurfaceFormatKHR* items) {
                return instance.next().getSurfaceFormats(physicalDevice, surface, count, items);
            },
            formats);
    // The filter applies to the layer's own formats too. It also runs after a failed read, which
    // does no harm because both callers drop the list unless the result is VK_SUCCESS.
    std::erase_if(formats, [&](const VkSurfaceFormatKHR& item) {
        return instance.hiddenSurfaceFormats().contains(item.format);
    });
    return result;
}

} // namespace

VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceSurfaceSupportKHR(VkPhysicalDevice physicalDevice,
                                                                  uint32_t queueFamily,
                                                                  VkSurfaceKHR surface,
                                                                  VkBool32* supported) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::SurfaceSupport,
        [&](InstanceState& instance) {
            // An own surface is supported on just the physical device it was made for. The queue
            // family plays no part there: each family of that device gets the same answer.
            if (const auto own = displaySurface(instance, surface)) {
                *supported = own->device == physicalDevice ? VK_TRUE : VK_FALSE;
                return VK_SUCCESS;
            }
            return instance.next().getSurfaceSupport(physicalDevice, queueFamily, surface,
                                                     supported);
        },
        [&] { *supported = VK_FALSE; });
}

VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceSurfaceCapabilitiesKHR(
    VkPhysicalDevice physicalDevice, VkSurfaceKHR surface, VkSurfaceCapabilitiesKHR* capabilities) {
    // The last lambda is empty because this structure has no value that means "nothing"; a failure
    // leaves the caller's structure as it was.
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::SurfaceCapabilities,
        [&](InstanceState& instance) {
            if (const auto own = displaySurface(instance, surface)) {
                *capabilities = displaySurfaceCapabilities(*own);
                return VK_SUCCESS;
            }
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
            if (const auto own = displaySurface(instance, surfaceInfo->surface)) {
                // Only the inner structure is assigned, so the caller's sType and pNext chain
                // survive. The structures in that chain are not filled in for a display surface.
                capabilities->surfaceCapabilities = displaySurfaceCapabilities(*own);
                return VK_SUCCESS;
            }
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
            // The shortcut keeps the driver's own handling of the count query and of arrays that
            // are too small.
            if (formatsGoDown(instance, surface))
                return instance.next().getSurfaceFormats(physicalDevice, surface, count, formats);
            std::vector<VkSurfaceFormatKHR> shown;
            // Any result but VK_SUCCESS ends the query with a count of 0, VK_INCOMPLETE included,
            // so a partly read list is never shown.
            if (const VkResult result = shownFormats(instance, physicalDevice, surface, shown);
                result != VK_SUCCESS) {
                *count = 0;
                return result;
            }
            // Count and items both come from the filtered list: if the driver has three formats
            // and one is hidden, the application is told of two. Passing the driver's count on
            // would promise an item that is not there.
            return writeArray(shown, count, formats);
        },
        [&] { *count = 0; });
}

VKAPI_ATTR VkResult VKAPI_CALL GetPhysicalDeviceSurfaceFormats2KHR(
    VkPhysicalDevice physicalDevice, const VkPhysicalDeviceSurfaceInfo2KHR* surfaceInfo,
    uint32_t* count, VkSurfaceFormat2KHR* formats) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::SurfaceFormats2,
        [&](InstanceState& instance) {
            if (formatsGoDown(instance, surfaceInfo->surface))
                return instance.next().getSurfaceFormats2(physicalDevice, surfaceInfo, count,
                                                          formats);
            // The filtered path reads the list through the older query, which takes the bare
            // surface, so extensions chained to `surfaceInfo` have no effect on it.
            std::vector<VkSurfaceFormatKHR> shown;
            if (const VkResult result =
                    shownFormats(instance, physicalDevice, surfaceInfo->surface, shown);
                result != VK_SUCCESS) {
                *count = 0;
                return result;
            }
            // The lambda sets only the format in each element, because sType and pNext belong to
            // the caller and may lead to further structures.
            return writeExtensibleArray(shown, count, formats,
                                        [](const VkSurfaceFormatKHR& item,
                                           VkSurfaceFormat2KHR& out) { out.surfaceFormat = item; });
        },
        [&] { *count = 0; });
}

VKAPI_ATTR VkResult VKAPI_CALL
GetPhysicalDeviceSurfacePresentModesKHR(VkPhysicalDevice physicalDevice, VkSurfaceKHR surface,
                                        uint32_t* count, VkPresentModeKHR* modes) {
    return physicalDeviceCall(
        physicalDevice, FaultEntryPoint::SurfacePresentModes,
        [&](InstanceState& instance) {
            // Present modes are not touched by the hidden formats, so only the kind of surface
            // decides here.
            if (displaySurface(instance, surface))
                return writeArray(displaySurfacePresentModes(), count, modes);
            return instance.next().getSurfacePresentModes(physicalDevice, surface, count, modes);
        },
        [&] { *count = 0; });
}

} // namespace TeskVulkanLayer

/*
 * Creates a Vulkan surface on a Wayland surface through an entry point looked up on the instance.
 * Both ways of failing end in a null handle, so callers must test the result.
 */
#include "compositor/WaylandVulkanSurface.h"

#include <vulkan/vulkan_wayland.h>

#include <iostream>

namespace Tesk {

VkSurfaceKHR createWaylandVulkanSurface(VkInstance instance, wl_display* display,
                                        wl_surface* surface) {
    // The lookup gives null when the instance lacks the extension, hence the check before the
    // call.
    const auto create = reinterpret_cast<PFN_vkCreateWaylandSurfaceKHR>(
        vkGetInstanceProcAddr(instance, "vkCreateWaylandSurfaceKHR"));
    if (create == nullptr) {
        std::cerr << "Failed to get vkCreateWaylandSurfaceKHR function pointer" << std::endl;
        return VK_NULL_HANDLE;
    }
    VkWaylandSurfaceCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_WAYLAND_SURFACE_CREATE_INFO_KHR;
    info.display = display;
    info.surface = surface;
    VkSurfaceKHR created = VK_NULL_HANDLE;
    if (create(instance, &info, nullptr, &created) != VK_SUCCESS) {
        std::cerr << "Failed to create Wayland Vulkan surface" << std::endl;
        return VK_NULL_HANDLE;
    }
    return created;
}

} // namespace Tesk

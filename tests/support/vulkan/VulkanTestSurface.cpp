/*
 * Wraps a Wayland surface in a Vulkan surface and destroys it with the object unless release() has
 * given it away; the instance must still exist at that point.
 */
#include "VulkanTestSurface.h"

#include "VulkanTestError.h"

#include <vulkan/vulkan_wayland.h>

namespace TeskTest {

VulkanTestSurface::VulkanTestSurface(VkInstance instance, wl_display* display, wl_surface* surface)
    : instance_(instance) {
    VkWaylandSurfaceCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_WAYLAND_SURFACE_CREATE_INFO_KHR;
    info.display = display;
    info.surface = surface;
    requireVkSuccess(vkCreateWaylandSurfaceKHR(instance, &info, nullptr, &surface_),
                     "vkCreateWaylandSurfaceKHR");
}

VulkanTestSurface::~VulkanTestSurface() {
    if (surface_)
        vkDestroySurfaceKHR(instance_, surface_, nullptr);
}

VkSurfaceKHR VulkanTestSurface::release() {
    const VkSurfaceKHR surface = surface_;
    // Clearing the member keeps the destructor from destroying a surface that now has another
    // owner.
    surface_ = VK_NULL_HANDLE;
    return surface;
}

} // namespace TeskTest

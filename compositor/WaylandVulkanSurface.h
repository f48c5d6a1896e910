#pragma once

#include <vulkan/vulkan_core.h>

struct wl_display;
struct wl_surface;

namespace Tesk {

// A Vulkan surface for a Wayland surface, or null with a line on standard
// error. The instance must have enabled VK_KHR_wayland_surface.
VkSurfaceKHR createWaylandVulkanSurface(VkInstance instance, wl_display* display,
                                        wl_surface* surface);

} // namespace Tesk

#pragma once

#include <vulkan/vulkan.h>

struct wl_display;
struct wl_surface;

namespace TeskTest {

// The VkSurfaceKHR of a Wayland surface. The wl_surface and its display
// must outlive it.
class VulkanTestSurface {
public:
    VulkanTestSurface(VkInstance instance, wl_display* display, wl_surface* surface);
    ~VulkanTestSurface();
    VulkanTestSurface(const VulkanTestSurface&) = delete;
    VulkanTestSurface& operator=(const VulkanTestSurface&) = delete;

    VkSurfaceKHR handle() const { return surface_; }
    // Hands the surface to a new owner, who destroys it.
    VkSurfaceKHR release();

private:
    VkInstance instance_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
};

} // namespace TeskTest

#pragma once

#include <vulkan/vulkan_core.h>

struct wl_surface;

namespace Tesk {

// The surfaces of a window that went, kept for a later window of the same
// role: its Wayland surface, unmapped and without a role object, and the
// Vulkan surface made for it. The Vulkan surface is destroyed with this
// unless it was handed on; the Wayland surface is only named here (the
// pool or the client it is given to destroys it).
class KeptSurface {
public:
    KeptSurface() = default;
    KeptSurface(wl_surface* surface, VkSurfaceKHR vulkan, VkInstance instance);
    ~KeptSurface();
    KeptSurface(KeptSurface&& other) noexcept;
    KeptSurface& operator=(KeptSurface&& other) noexcept;
    KeptSurface(const KeptSurface&) = delete;
    KeptSurface& operator=(const KeptSurface&) = delete;

    // Null when nothing is kept.
    wl_surface* surface() const { return surface_; }
    bool holdsBoth() const { return surface_ != nullptr && vulkan_ != VK_NULL_HANDLE; }
    // The Vulkan surface, now the caller's; null when nothing is kept.
    VkSurfaceKHR handOverVulkan();

private:
    void destroyVulkan();

    wl_surface* surface_ = nullptr;
    VkSurfaceKHR vulkan_ = VK_NULL_HANDLE;
    VkInstance instance_ = VK_NULL_HANDLE;
};

} // namespace Tesk

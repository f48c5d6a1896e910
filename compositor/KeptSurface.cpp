/*
 * Moves and frees the pair of handles a closed window leaves behind. Both moves empty their source
 * with std::exchange, so one object at a time owns the Vulkan surface and it is destroyed once.
 */
#include "compositor/KeptSurface.h"

#include <utility>

namespace Tesk {

KeptSurface::KeptSurface(wl_surface* surface, VkSurfaceKHR vulkan, VkInstance instance)
    : surface_(surface), vulkan_(vulkan), instance_(instance) {}

KeptSurface::~KeptSurface() {
    destroyVulkan();
}

KeptSurface::KeptSurface(KeptSurface&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)),
      vulkan_(std::exchange(other.vulkan_, VK_NULL_HANDLE)),
      instance_(std::exchange(other.instance_, VK_NULL_HANDLE)) {}

KeptSurface& KeptSurface::operator=(KeptSurface&& other) noexcept {
    // Without this test a self-move would destroy the Vulkan surface it is meant to keep.
    if (this != &other) {
        destroyVulkan();
        surface_ = std::exchange(other.surface_, nullptr);
        vulkan_ = std::exchange(other.vulkan_, VK_NULL_HANDLE);
        instance_ = std::exchange(other.instance_, VK_NULL_HANDLE);
    }
    return *this;
}

// Ownership leaves with the return value, so the destructor then skips the surface and holdsBoth()
// turns false.
VkSurfaceKHR KeptSurface::handOverVulkan() {
    return std::exchange(vulkan_, VK_NULL_HANDLE);
}

void KeptSurface::destroyVulkan() {
    if (vulkan_ != VK_NULL_HANDLE && instance_ != VK_NULL_HANDLE) {
        vkDestroySurfaceKHR(instance_, vulkan_, nullptr);
    }
    vulkan_ = VK_NULL_HANDLE;
}

} // namespace Tesk

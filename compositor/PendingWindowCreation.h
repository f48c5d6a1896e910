#pragma once

#include "compositor/BackendState.h"
#include "compositor/PlatformOutput.h"
#include "compositor/Window.h"
#include "renderer/VulkanDeviceCandidate.h"
#include "renderer/VulkanRenderer.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <memory>
#include <vector>

struct wl_display;
struct wl_surface;

namespace Tesk {

// A window between the two creation phases: its record, the Vulkan instance
// it borrows and its surface, and the GPUs that can drive the surface.
// Whatever it still owns is destroyed with it; the second phase takes what
// it hands on.
struct PendingWindowCreation {
    PendingWindowCreation() = default;
    ~PendingWindowCreation();
    PendingWindowCreation(const PendingWindowCreation&) = delete;
    PendingWindowCreation& operator=(const PendingWindowCreation&) = delete;

    std::unique_ptr<Vorel::Window> window;
    VkInstance instance = VK_NULL_HANDLE;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    std::vector<Vorel::VulkanDeviceCandidate> candidates;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t msaa = 0;
    bool transparent = false;
    wl_display* display = nullptr;
    wl_surface* wlSurface = nullptr;
    // The reserved raw output; empty for Wayland windows.
    std::shared_ptr<PlatformOutput> output;
    Vorel::VulkanRenderer::SurfaceFactory surfaceFactory;
    std::shared_ptr<BackendState::Lease> lease;
};

} // namespace Tesk

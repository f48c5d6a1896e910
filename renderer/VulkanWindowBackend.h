#pragma once

#include "renderer/SurfaceFormatCache.h"
#include "renderer/SwapchainGeneration.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>

namespace Vorel {

// The window side of a renderer: the borrowed instance, the chosen GPU, the
// device and its queue, the surface, the committed swapchain generation and
// the running present id.
class VulkanWindowBackend {
public:
    VulkanWindowBackend() = default;
    ~VulkanWindowBackend();
    VulkanWindowBackend(const VulkanWindowBackend&) = delete;
    VulkanWindowBackend& operator=(const VulkanWindowBackend&) = delete;

    // Waits for the committed generation's last present; VK_SUCCESS when
    // there was none.
    VkResult waitForLastPresent(std::uint64_t timeoutNs);
    // Resets the committed generation and destroys the device; the instance,
    // surface and present id stay.
    void destroyDevice();
    void destroySurface();
    void commitGeneration(SwapchainGeneration&& built);
    void discardFailedGeneration(SwapchainGeneration&& failed, bool resetCommitted);
    // Takes a newly created logical device.
    void adoptDevice(VkDevice created);
    // How many logical devices were adopted: a rebuilt device is told apart
    // from the lost one by it, as the driver may give it the same handle.
    std::uint64_t deviceGeneration() const { return deviceGeneration_; }

    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    SwapchainGeneration generation;
    std::uint32_t queueFamilyIndex = UINT32_MAX;
    PFN_vkWaitForPresentKHR waitForPresent = nullptr;
    // Whether one indirect call may carry many draws, each with its own
    // first instance.
    bool multiDrawIndirect = false;
    // Never reset, so present ids keep growing across device rebuilds.
    std::uint64_t nextPresentId = 1;
    // Of the surface on the chosen GPU; forgotten with either.
    SurfaceFormatCache surfaceFormats;

private:
    std::uint64_t deviceGeneration_ = 0;
};

} // namespace Vorel

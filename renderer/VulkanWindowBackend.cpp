/*
 * Keeps the lifetimes of a window's Vulkan device, surface and swapchain generation in order. The
 * destructor takes down the device before the surface, and both destroy methods leave null handles
 * behind, so a repeated call skips the Vulkan destroy function.
 */
#include "renderer/VulkanWindowBackend.h"

namespace Vorel {

VulkanWindowBackend::~VulkanWindowBackend() {
    destroyDevice();
    destroySurface();
}

VkResult VulkanWindowBackend::waitForLastPresent(std::uint64_t timeoutNs) {
    if (generation.lastPresentId == 0 || !generation.swapchain)
        return VK_SUCCESS;
    if (!waitForPresent)
        return VK_ERROR_EXTENSION_NOT_PRESENT;
    return waitForPresent(device, generation.swapchain, generation.lastPresentId, timeoutNs);
}

void VulkanWindowBackend::destroyDevice() {
    // The generation goes first, while the device it was made on still exists.
    generation.reset();
    if (device)
        vkDestroyDevice(device, nullptr);
    physicalDevice = VK_NULL_HANDLE;
    device = VK_NULL_HANDLE;
    queue = VK_NULL_HANDLE;
    queueFamilyIndex = UINT32_MAX;
    waitForPresent = nullptr;
    multiDrawIndirect = false;
    surfaceFormats.forget();
}

void VulkanWindowBackend::destroySurface() {
    if (instance && surface)
        vkDestroySurfaceKHR(instance, surface, nullptr);
    surface = VK_NULL_HANDLE;
    surfaceFormats.forget();
}

void VulkanWindowBackend::commitGeneration(SwapchainGeneration&& built) {
    generation = std::move(built);
}

void VulkanWindowBackend::discardFailedGeneration(SwapchainGeneration&& failed,
                                                  bool resetCommitted) {
    failed.reset();
    if (resetCommitted)
        generation.reset();
}

void VulkanWindowBackend::adoptDevice(VkDevice created) {
    device = created;
    // Counts adoptions only: destroyDevice() leaves it alone, so a rebuilt device gets a new
    // number.
    ++deviceGeneration_;
}

} // namespace Vorel

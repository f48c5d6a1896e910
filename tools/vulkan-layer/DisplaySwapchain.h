#pragma once

#include "tools/vulkan-layer/DisplaySurface.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace TeskVulkanLayer {

class DeviceState;

// A swapchain on an emulated display. Its images are linear and in host
// memory, so that a present only waits for the frame (an empty submission
// waiting on the present's semaphores) and reads the pixels directly.
// Presents finish before they return; each shows the frame on the display
// (DisplayDirectory::show), which writes it out.
class DisplaySwapchain {
public:
    DisplaySwapchain(DeviceState& device, const DisplaySurface& surface);
    ~DisplaySwapchain();
    DisplaySwapchain(const DisplaySwapchain&) = delete;
    DisplaySwapchain& operator=(const DisplaySwapchain&) = delete;

    VkResult create(const VkSwapchainCreateInfoKHR& info);
    const DisplaySurface& surface() const { return surface_; }
    VkResult images(uint32_t* count, VkImage* images) const;

    // An image the application does not hold, its semaphore and fence
    // signalled by an empty submission on `queue`; VK_NOT_READY (time-out 0)
    // or VK_TIMEOUT when it holds them all.
    VkResult acquire(VkQueue queue, uint64_t timeout, VkSemaphore semaphore, VkFence fence,
                     uint32_t* index);
    // Waits for the frame, gives the image back and shows the frame;
    // VK_ERROR_SURFACE_LOST_KHR (nothing shown) once the display is released.
    VkResult present(VkQueue queue, uint32_t index, std::span<const VkSemaphore> waits);

private:
    struct Image {
        VkImage image = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        const uint8_t* pixels = nullptr;
        VkSubresourceLayout layout{};
        bool held = false;
    };

    bool fitsSurface(const VkSwapchainCreateInfoKHR& info) const;
    VkResult createImage(const VkSwapchainCreateInfoKHR& info, Image& image);
    uint32_t hostMemoryType(uint32_t allowedTypes) const;
    VkResult waitFor(VkQueue queue, std::span<const VkSemaphore> waits);
    void writePicture(const Image& image, const std::filesystem::path& path) const;

    DeviceState& device_;
    DisplaySurface surface_;
    VkFormat format_ = VK_FORMAT_UNDEFINED;
    VkFence fence_ = VK_NULL_HANDLE;
    mutable std::mutex mutex_;
    std::vector<Image> images_;
    uint32_t next_ = 0;
};

} // namespace TeskVulkanLayer

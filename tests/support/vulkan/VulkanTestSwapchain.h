#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace TeskTest {

class VulkanTestDevice;

struct SwapchainSettings {
    VkExtent2D extent{};
    // Used when the surface offers it; FIFO otherwise.
    VkPresentModeKHR presentMode = VK_PRESENT_MODE_MAILBOX_KHR;
};

// A swapchain whose images are cleared by transfer (usage includes
// TRANSFER_DST), in B8G8R8A8_UNORM where the surface offers it, with one
// semaphore per image that the frame drawing into the image signals and its
// present waits on. Throws VulkanTestError when a surface query or the
// creation fails.
class VulkanTestSwapchain {
public:
    VulkanTestSwapchain(const VulkanTestDevice& device, VkSurfaceKHR surface,
                        const SwapchainSettings& settings,
                        VkSwapchainKHR oldSwapchain = VK_NULL_HANDLE);
    ~VulkanTestSwapchain();
    VulkanTestSwapchain(const VulkanTestSwapchain&) = delete;
    VulkanTestSwapchain& operator=(const VulkanTestSwapchain&) = delete;

    VkSwapchainKHR handle() const { return swapchain_; }
    VkExtent2D extent() const { return extent_; }
    VkSurfaceFormatKHR format() const { return format_; }
    VkPresentModeKHR presentMode() const { return presentMode_; }
    VkImage image(uint32_t index) const { return images_[index]; }
    VkSemaphore renderedSemaphore(uint32_t index) const { return rendered_[index]; }

    VkResult acquire(VkSemaphore acquired, uint32_t& index) const;
    // Presents the image once its rendered semaphore is signalled, tagged
    // with the present id.
    VkResult present(uint32_t index, uint64_t presentId) const;

private:
    void create(VkSurfaceKHR surface, const SwapchainSettings& settings,
                VkSwapchainKHR oldSwapchain);
    void createImageSemaphores();
    void destroy();

    const VulkanTestDevice& device_;
    VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
    VkExtent2D extent_{};
    VkSurfaceFormatKHR format_{};
    VkPresentModeKHR presentMode_ = VK_PRESENT_MODE_FIFO_KHR;
    std::vector<VkImage> images_;
    std::vector<VkSemaphore> rendered_;
};

} // namespace TeskTest

#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <vector>

namespace Vorel {

// The move-only owner of one swapchain and everything whose life is tied to
// it. A new generation is built beside the old one and committed only when
// complete, so a failed rebuild never leaves the renderer half-destroyed.
// Owns every handle except `device`, `images` and `imagesInFlight`.
class SwapchainGeneration {
public:
    SwapchainGeneration() = default;
    SwapchainGeneration(SwapchainGeneration&& other) noexcept;
    SwapchainGeneration& operator=(SwapchainGeneration&& other) noexcept;
    SwapchainGeneration(const SwapchainGeneration&) = delete;
    SwapchainGeneration& operator=(const SwapchainGeneration&) = delete;
    ~SwapchainGeneration();

    void swapOwnedState(SwapchainGeneration& other) noexcept;
    // Destroys the owned objects (when there is a device) and returns to the defaults.
    void reset();

    VkDevice device = VK_NULL_HANDLE;
    // The queue its images are presented on (borrowed).
    VkQueue presentQueue = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipeline maskIncrementPipeline = VK_NULL_HANDLE;
    VkPipeline maskDecrementPipeline = VK_NULL_HANDLE;
    std::vector<VkImage> images;
    std::vector<VkImageView> imageViews;
    std::vector<VkFramebuffer> framebuffers;
    VkImage msaaImage = VK_NULL_HANDLE;
    VkDeviceMemory msaaMemory = VK_NULL_HANDLE;
    VkImageView msaaView = VK_NULL_HANDLE;
    VkImage depthStencilImage = VK_NULL_HANDLE;
    VkDeviceMemory depthStencilMemory = VK_NULL_HANDLE;
    VkImageView depthStencilView = VK_NULL_HANDLE;
    VkFormat depthStencilFormat = VK_FORMAT_D24_UNORM_S8_UINT;
    VkSampleCountFlagBits sampleCount = VK_SAMPLE_COUNT_1_BIT;
    VkFormat colorFormat = VK_FORMAT_UNDEFINED;
    VkExtent2D extent{0, 0};
    std::vector<VkSemaphore> presentSemaphores;
    // The in-flight fence of the frame that last used each image (owned by
    // the frame backend).
    std::vector<VkFence> imagesInFlight;
    // Present id of the last successful present on this swapchain; 0: none.
    std::uint64_t lastPresentId = 0;

private:
    void destroyOwned();
};

} // namespace Vorel

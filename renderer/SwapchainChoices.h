#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <vector>

namespace Vorel {

// The logical size of a window and how its surface is driven: the inputs of
// the extent choice.
struct SwapchainSizing {
    int width = 0;
    int height = 0;
    int bufferScale = 1;
    bool rawOutput = false;
};

// The choices a swapchain build makes from what the surface offers. They
// write the renderer's diagnostic lines but touch no Vulkan object.
class SwapchainChoices {
public:
    // sRGB BGRA first, then UNORM BGRA, then any RGBA-like format, then the first.
    static VkSurfaceFormatKHR surfaceFormat(const std::vector<VkSurfaceFormatKHR>& formats);
    // FIFO on raw outputs; otherwise mailbox when offered, else FIFO.
    static VkPresentModeKHR presentMode(const std::vector<VkPresentModeKHR>& modes, bool rawOutput);
    // The logical size times the buffer scale, within the surface's limits.
    static VkExtent2D extent(const VkSurfaceCapabilitiesKHR& capabilities,
                             const SwapchainSizing& sizing);
    // One more than the minimum, capped by a non-zero maximum.
    static std::uint32_t imageCount(const VkSurfaceCapabilitiesKHR& capabilities);
    static VkCompositeAlphaFlagBitsKHR compositeAlpha(VkCompositeAlphaFlagsKHR supported,
                                                      bool transparentSurface);
    // 2, 4, 8, 16, 32 and 64 stand; any other request means 1.
    static int normalisedSampleRequest(int requested);
    // The highest count that both colour and depth framebuffers support.
    static VkSampleCountFlagBits maxUsableSampleCount(VkSampleCountFlags colourCounts,
                                                      VkSampleCountFlags depthCounts);
    static VkSampleCountFlagBits sampleCount(int requested, VkSampleCountFlagBits maxUsable);
};

} // namespace Vorel

/*
 * Fixed answers describing what a swapchain on an emulated display may ask for. Only the extent
 * comes from the surface; the other values are constants. DisplaySwapchain checks a requested
 * format against the same list, so the two stay in step.
 */
#include "tools/vulkan-layer/DisplaySurfaceQueries.h"

namespace TeskVulkanLayer {

VkSurfaceCapabilitiesKHR displaySurfaceCapabilities(const DisplaySurface& surface) {
    VkSurfaceCapabilitiesKHR capabilities{};
    capabilities.minImageCount = 2;
    capabilities.maxImageCount = 8;
    // Current, minimum and maximum extent are all the same size, which leaves an application no
    // choice; DisplaySwapchain::fitsSurface refuses other sizes.
    capabilities.currentExtent = surface.extent;
    capabilities.minImageExtent = surface.extent;
    capabilities.maxImageExtent = surface.extent;
    capabilities.maxImageArrayLayers = 1;
    capabilities.supportedTransforms = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    capabilities.currentTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    capabilities.supportedCompositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    capabilities.supportedUsageFlags = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                       VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                       VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    return capabilities;
}

std::vector<VkSurfaceFormatKHR> displaySurfaceFormats() {
    // DisplaySwapchain::writePicture only tells BGRA from everything else, so a format added here
    // must fit that split.
    return {{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
            {VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
            {VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
            {VK_FORMAT_R8G8B8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}};
}

std::vector<VkPresentModeKHR> displaySurfacePresentModes() {
    return {VK_PRESENT_MODE_FIFO_KHR};
}

} // namespace TeskVulkanLayer

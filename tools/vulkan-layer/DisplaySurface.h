#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>

namespace TeskVulkanLayer {

// A surface made by vkCreateDisplayPlaneSurfaceKHR on an emulated display.
struct DisplaySurface {
    VkPhysicalDevice device = VK_NULL_HANDLE;
    VkDisplayKHR display = VK_NULL_HANDLE;
    VkDisplayModeKHR mode = VK_NULL_HANDLE;
    uint32_t planeIndex = 0;
    VkExtent2D extent{};
};

} // namespace TeskVulkanLayer

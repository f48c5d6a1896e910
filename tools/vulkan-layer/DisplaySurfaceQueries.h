#pragma once

#include "tools/vulkan-layer/DisplaySurface.h"

#include <vector>

namespace TeskVulkanLayer {

// What a surface on an emulated display offers: its mode's size, FIFO, four
// 8-bit formats, and images that can be drawn to, copied from (a raw window
// takes screenshots of itself) and copied to.
VkSurfaceCapabilitiesKHR displaySurfaceCapabilities(const DisplaySurface& surface);
std::vector<VkSurfaceFormatKHR> displaySurfaceFormats();
std::vector<VkPresentModeKHR> displaySurfacePresentModes();

} // namespace TeskVulkanLayer

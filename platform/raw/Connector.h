#pragma once

#include "compositor/OutputMetadata.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <string>

namespace Tesk {

// One connected DRM connector a scan found, with the Vulkan display that
// stands for it and the mode chosen for it.
struct Connector {
    OutputMetadata metadata;
    std::string cardPath;
    std::uint32_t connectorId = 0;
    VkPhysicalDevice gpu = VK_NULL_HANDLE;
    VkDisplayKHR display = VK_NULL_HANDLE;
    VkDisplayModeKHR mode = VK_NULL_HANDLE;
    // eDP or LVDS: a laptop's own panel.
    bool internal = false;
};

} // namespace Tesk

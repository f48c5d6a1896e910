#pragma once

#include "platform/raw/Connector.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <optional>

namespace Tesk {

// The connector's DRM preferred mode, which its Vulkan modes are matched to.
struct PreferredDrmMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refreshHz = 0;
};

// The order whose first mode a connector shows: the preferred DRM mode
// (within 999 mHz), then the larger area, then the higher refresh.
bool displayModeBefore(const VkDisplayModePropertiesKHR& a, const VkDisplayModePropertiesKHR& b,
                       const std::optional<PreferredDrmMode>& preferred);

// Internal panels first, then by id byte by byte, which keeps each GPU's
// connectors together.
bool connectorBefore(const Connector& a, const Connector& b);

// A poll(2) timeout for a wait of `seconds` (none: block): whole
// milliseconds rounded up, at most INT_MAX.
int pollTimeoutMs(std::optional<double> seconds);

} // namespace Tesk

#pragma once

#include <vulkan/vulkan_core.h>

#include <optional>
#include <string_view>

namespace TeskVulkanLayer {

// The four-byte colour formats a surface may offer, by their names in the
// Vulkan headers.
std::optional<VkFormat> vkFormatFromName(std::string_view name);

} // namespace TeskVulkanLayer

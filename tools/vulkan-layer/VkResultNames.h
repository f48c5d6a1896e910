#pragma once

#include <vulkan/vulkan_core.h>

#include <optional>
#include <string>
#include <string_view>

namespace TeskVulkanLayer {

// VkResult values by their names in the Vulkan headers.
std::optional<VkResult> vkResultFromName(std::string_view name);
// The name of a result, or its number when it has no name here.
std::string vkResultName(VkResult result);

} // namespace TeskVulkanLayer

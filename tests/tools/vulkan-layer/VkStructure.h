#pragma once

#include <vulkan/vulkan_core.h>

namespace TeskVulkanLayer {

// A zeroed Vulkan structure with its type set.
template <class Structure>
Structure vkStructure(VkStructureType type) {
    Structure structure{};
    structure.sType = type;
    return structure;
}

} // namespace TeskVulkanLayer

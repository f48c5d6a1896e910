#pragma once

#include <vulkan/vulkan_core.h>

namespace Vorel {

// A zeroed Vulkan structure of the given type.
template <class T>
T vkStructure(VkStructureType type) {
    T structure{};
    structure.sType = type;
    return structure;
}

} // namespace Vorel

#pragma once

#include "renderer/VkStructure.h"

#include <vulkan/vulkan_core.h>

namespace Vorel {

// A sampler that filters with `filter`, takes the nearest mip level and
// clamps every coordinate to the edge: what most of our images are read with.
inline VkSamplerCreateInfo clampedSamplerInfo(VkFilter filter) {
    auto info = vkStructure<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
    info.magFilter = filter;
    info.minFilter = filter;
    info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    return info;
}

} // namespace Vorel

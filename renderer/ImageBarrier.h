#pragma once

#include "renderer/VkStructure.h"

#include <cstdint>
#include <vulkan/vulkan_core.h>

namespace Vorel {

// A layout transition of the colour aspect of an image's first mip level in
// `layers` array layers from `firstLayer`, within one queue family.
inline VkImageMemoryBarrier colourLayersBarrier(VkImage image, std::uint32_t firstLayer,
                                                std::uint32_t layers, VkAccessFlags from,
                                                VkAccessFlags to, VkImageLayout oldLayout,
                                                VkImageLayout newLayout) {
    auto barrier = vkStructure<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
    barrier.srcAccessMask = from;
    barrier.dstAccessMask = to;
    barrier.oldLayout = oldLayout;
    barrier.newLayout = newLayout;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, firstLayer, layers};
    return barrier;
}

// The same for the first layer only.
inline VkImageMemoryBarrier colourImageBarrier(VkImage image, VkAccessFlags from, VkAccessFlags to,
                                               VkImageLayout oldLayout, VkImageLayout newLayout) {
    return colourLayersBarrier(image, 0, 1, from, to, oldLayout, newLayout);
}

} // namespace Vorel

#pragma once

#include <vulkan/vulkan_core.h>

namespace vk {

// Records filling level 0 of a colour image with one colour, from any
// content, and leaves it shader-readable.
void recordClearToShaderRead(VkCommandBuffer commands, VkImage image,
                             const VkClearColorValue& colour);

} // namespace vk

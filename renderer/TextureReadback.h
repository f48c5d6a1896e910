#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <vector>

namespace Vorel {
class VulkanFrameBackend;
}

namespace vk {

class Texture;

// Synchronous copies of a texture's level 0 back to host memory.
class TextureReadback {
public:
    // Tightly packed RGBA8 rows, top row first (BGRA textures are swapped).
    // False for a size outside the texture, for a render target never drawn
    // into, or when any step fails; a copy that does not complete within the
    // one-shot time-out leaves its buffer to be released once its submission
    // has.
    static bool read(VkDevice device, VkPhysicalDevice physicalDevice, VkQueue queue,
                     Vorel::VulkanFrameBackend& frames, const Texture& texture, int width,
                     int height, std::vector<std::uint8_t>& out);
};

} // namespace vk

#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Vorel {

class Assets;

// Shader programs read through the asset store, for the libraries that draw
// with the renderer but do not see the store themselves.
class ShaderAssets {
public:
    // The bytes of the asset at `path`; false without a store or an asset.
    static bool read(const Assets* assets, const std::string& path,
                     std::vector<std::uint8_t>& bytes);

    // The asset's program at `assetPath` when there is one, else the
    // built-in copy. An asset is checked before it reaches the driver, and a
    // bad one fails rather than falling back.
    static VkResult createModule(VkDevice device, const Assets* assets, const char* assetPath,
                                 std::span<const std::uint8_t> builtin,
                                 VkShaderStageFlagBits stage, VkShaderModule& module);
};

} // namespace Vorel

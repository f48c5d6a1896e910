/*
 * Reads shader bytes from an optional asset store and makes a module of them; a found asset takes
 * SpirvCode's validating path, the built-in bytes the one without validation.
 */
#include "renderer/ShaderAssets.h"

#include "assets/Assets.h"
#include "renderer/SpirvCode.h"

namespace Vorel {

bool ShaderAssets::read(const Assets* assets, const std::string& path,
                        std::vector<std::uint8_t>& bytes) {
    // A null store gives false, which sends createModule to the built-in bytes.
    return assets && assets->get(bytes, path);
}

VkResult ShaderAssets::createModule(VkDevice device, const Assets* assets, const char* assetPath,
                                    std::span<const std::uint8_t> builtin,
                                    VkShaderStageFlagBits stage, VkShaderModule& module) {
    std::vector<std::uint8_t> asset;
    if (read(assets, assetPath, asset)) {
        return SpirvCode::createModule(device, asset, stage, module);
    }
    return SpirvCode::createBuiltInModule(device, builtin, module);
}

} // namespace Vorel

#include "renderer/ShaderAssets.h"

#include "assets/Assets.h"
#include "renderer/SpirvCode.h"

namespace Vorel {

bool ShaderAssets::read(const Assets* assets, const std::string& path,
                        std::vector<std::uint8_t>& bytes) {
    return assets && assets->get(bytes, path);
}

VkResult ShaderAssets::createModule(VkDevice device, const Assets* assets, const char* assetPath,
                                    std::span<const std::uint8_t> builtin,
                                    VkShaderStageFlagBits stage, VkShaderModule& module) {
    std::vector<std::uint8_t> asset;
    const bool overridden = read(assets, assetPath, asset);
    return SpirvCode::createModule(
        device, overridden ? std::span<const std::uint8_t>(asset) : builtin, stage, module);
}

} // namespace Vorel

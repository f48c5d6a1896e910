#pragma once

#include "renderer/SceneLighting.h"
#include "renderer/ShaderHandle.h"
#include "renderer/TextureHandle.h"

#include <array>

namespace vk {

class ShaderPool;
class TexturePool;

// What lit draws need of a renderer: the flat-normal texture for draws
// without a normal map and the three lighting shaders. Kept by key, so that
// they follow the pools across swapchain recreation and device recovery.
class LightingResources {
public:
    static constexpr const char* flatNormalKey = "__vorel_flat_normal";

    // Forgets what was built, then builds it again from the pools; nothing
    // without both pools. A shader that fails to load leaves all three empty
    // and writes one "[lighting]" line to standard error.
    void initialize(TexturePool* textures, ShaderPool* shaders);
    void clear();

    const TextureHandle& flatNormal() const { return flatNormal_; }
    // Empty (no vertex path) when lighting has no shader for the pass.
    const ShaderHandle& shaderFor(vkr::LightingPass pass) const;

private:
    void loadShaders(ShaderPool& shaders);

    TextureHandle flatNormal_;
    std::array<ShaderHandle, 3> shaders_{};
    ShaderHandle none_;
};

} // namespace vk

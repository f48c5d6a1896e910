/*
 * Builds the flat-normal texture and the shaders of the three lighting passes from the pools, and
 * hands them out by reference. Each build starts from empty handles; a standard exception from a
 * pool is caught and logged, and leaves the part it struck empty. The pass number is the index
 * into the program, blend and shader arrays alike, so their order must agree.
 */
#include "renderer/LightingResources.h"

#include "renderer/ShaderPool.h"
#include "renderer/TexturePool.h"
#include "renderer/TextureSemantic.h"

#include <cstdint>
#include <exception>
#include <iostream>

namespace vk {

namespace {

constexpr const char* vertexProgram = "/rom/shaders/lighting.vert.spv";
// In the order of the passes.
constexpr std::array<const char*, 3> fragmentPrograms{
    "/rom/shaders/lighting_ambient.frag.spv", "/rom/shaders/lighting_directional.frag.spv",
    "/rom/shaders/lighting_point.frag.spv"};
// The ambient pass lays the base down; the light passes add to it.
constexpr std::array<vkr::BlendMode, 3> blendModes{
    vkr::BlendMode::Premultiplied, vkr::BlendMode::Additive, vkr::BlendMode::Additive};
// The tangent-space normal (0, 0, 1).
constexpr std::uint8_t flatNormalTexel[] = {128, 128, 255, 255};

} // namespace

void LightingResources::initialize(TexturePool* textures, ShaderPool* shaders) {
    clear();
    if (textures == nullptr || shaders == nullptr)
        return;
    try {
        textures->create_from_rgba(flatNormalKey, flatNormalTexel, 1, 1, false,
                                   vkr::TextureSemantic::Data);
        flatNormal_ = textures->handle(flatNormalKey);
    } catch (const std::exception& error) {
        std::cerr << "[lighting] Failed to create the flat-normal texture: " << error.what()
                  << '\n';
    }
    // Runs even when the texture failed: flatNormal_ then stays empty from clear(), and the
    // shaders do not need it.
    loadShaders(*shaders);
}

void LightingResources::loadShaders(ShaderPool& shaders) {
    try {
        for (std::size_t pass = 0; pass < shaders_.size(); ++pass)
            shaders_[pass] = shaders.load(vertexProgram, fragmentPrograms[pass], blendModes[pass]);
    } catch (const std::exception& error) {
        // If the third load throws, the first two slots are already filled; emptying the array
        // keeps the passes all or nothing.
        shaders_ = {};
        std::cerr << "[lighting] Failed to load lighting shaders: " << error.what() << '\n';
    }
}

void LightingResources::clear() {
    flatNormal_ = TextureHandle();
    shaders_ = {};
}

const ShaderHandle& LightingResources::shaderFor(vkr::LightingPass pass) const {
    const auto index = static_cast<std::size_t>(pass);
    // A pass value of 3 or more gets the empty handle.
    return index < shaders_.size() ? shaders_[index] : none_;
}

} // namespace vk

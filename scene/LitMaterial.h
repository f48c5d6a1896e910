#pragma once

#include "renderer/ShaderHandle.h"
#include "renderer/TextureHandle.h"

#include <glm/vec4.hpp>

#include <array>

namespace Vorel {

// How a renderable draws in a lit scene. Only lit drawing reads it.
struct LitMaterial {
    // Adds the directional and point-light passes to the ambient one.
    bool lightingEnabled = false;
    // Selects the first material scalar (or the first material texture).
    bool materialValueEnabled = false;
    // Slot 1; empty: the renderer's flat normal.
    vk::TextureHandle normalTexture;
    // Slots 2 to 4; empty: the renderer's default texture.
    std::array<vk::TextureHandle, 3> materialTextures{};
    // The first parameter vector of every pass.
    glm::vec4 parameter{0.0f};
    // The shaders of the ambient, directional and point passes; one without
    // a pipeline leaves the pass to the renderer's lighting shader.
    std::array<vk::ShaderHandle, 3> shaders{};
    std::array<float, 3> scalars{0.6f, 0.0f, 1.0f};
};

} // namespace Vorel

#pragma once

#include "app/AABB.h"
#include "renderer/SceneLighting.h"
#include "scene/LitMaterial.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <vector>

namespace Vorel {

// One pass of a lit draw and the light it adds.
struct LitPass {
    vkr::LightingPass pass = vkr::LightingPass::Ambient;
    glm::vec4 light{0.0f};
    glm::vec4 lightColour{0.0f};
};

// The passes of a lit draw whose local space `logical` maps into the scene:
// the ambient base (full white when the material is not lit), then, when it
// is, the directional light in local space and the strongest point lights
// that reach the local bounds, nearest and brightest first.
std::vector<LitPass> planLitPasses(const LitMaterial& material, const glm::mat4& logical,
                                   const AABB& localBounds, const vkr::SceneLighting& lighting,
                                   const std::vector<vkr::PointLightSubmission>& pointLights);

// The material vector every pass of the draw carries: which material value
// or texture the shaders read.
glm::vec4 litMaterialVector(const LitMaterial& material);

} // namespace Vorel

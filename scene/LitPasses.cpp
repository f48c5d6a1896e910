/*
 * Works out which lighting passes a draw needs and with what light values, without drawing
 * anything itself. The ambient pass comes first; for a lit material the directional light and then
 * the chosen point lights follow. Lights are picked in scene space, where their positions are
 * given, and then moved into the draw's local space by the inverse of its transform.
 * litMaterialVector stands apart from this and encodes the material's choices as numbers.
 */
#include "scene/LitPasses.h"

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace Vorel {

namespace {

// Lower bound for lengths that are divided by, here and in the point passes.
constexpr float minimumScale = 1e-4f;

// Points into the caller's light list, which must stay unchanged while this is in use.
struct WeightedLight {
    const vkr::PointLightSubmission* light;
    float weight;
};

LitPass ambientPass(const LitMaterial& material, const vkr::SceneLighting& lighting) {
    if (!material.lightingEnabled) {
        return {vkr::LightingPass::Ambient, glm::vec4(1.0f), glm::vec4(1, 0, 0, 0)};
    }
    return {vkr::LightingPass::Ambient,
            glm::vec4(lighting.ambientColour, lighting.ambientIntensity), glm::vec4(0.0f)};
}

LitPass directionalPass(const glm::mat3& toLocal, const vkr::SceneLighting& lighting) {
    // The matrix is the 3x3 part, without translation, because moving an object does not turn a
    // light's direction.
    glm::vec3 direction = toLocal * lighting.directionalDirection;
    if (glm::length(direction) > minimumScale) {
        direction = glm::normalize(direction);
    }
    return {vkr::LightingPass::Directional, glm::vec4(direction, 0.0f),
            glm::vec4(lighting.directionalColour, lighting.directionalIntensity)};
}

// Lights that reach the bounds, strongest first, at most `limit` of them.
std::vector<WeightedLight> strongestLights(const std::vector<vkr::PointLightSubmission>& lights,
                                           const glm::vec2& centre, float radius,
                                           std::uint32_t limit) {
    std::vector<WeightedLight> weighted;
    for (const vkr::PointLightSubmission& light : lights) {
        // Written as a negation so that a NaN range or intensity is skipped too.
        if (!(light.range > 0.0f && light.intensity > 0.0f)) {
            continue;
        }
        // Distance to the edge of the circle around the bounds; a light inside that circle counts
        // as distance 0.
        const float distance = std::max(0.0f, glm::length(light.position - centre) - radius);
        if (distance < light.range) {
            // With range 100, intensity 2 and distance 50, the falloff is 0.5 and the weight 2 *
            // 0.25 = 0.5.
            const float falloff = 1.0f - distance / light.range;
            weighted.push_back({&light, light.intensity * falloff * falloff});
        }
    }
    // Stable, so lights of equal weight keep their submitted order and the cut below picks the
    // same ones for the same input.
    std::stable_sort(weighted.begin(), weighted.end(),
                     [](const WeightedLight& a, const WeightedLight& b) {
                         return a.weight > b.weight;
                     });
    // The minimum keeps this a pure shortening; growing the list would add entries with a null
    // light.
    weighted.resize(std::min<std::size_t>(weighted.size(), limit));
    return weighted;
}

void appendPointPasses(std::vector<LitPass>& passes, const glm::mat4& logical,
                       const AABB& bounds, const vkr::SceneLighting& lighting,
                       const std::vector<vkr::PointLightSubmission>& lights) {
    // The mean length of the two transformed axes: 2 and 4 give 3. Uneven scaling is thus
    // approximated by one factor, and the lower bound keeps the divisions below finite for a
    // collapsed transform.
    const float scale =
        std::max(minimumScale, (glm::length(glm::vec2(logical[0])) +
                                glm::length(glm::vec2(logical[1]))) / 2.0f);
    const glm::vec2 centre(logical * glm::vec4(bounds.centre.x, bounds.centre.y, 0.0f, 1.0f));
    const float radius = scale * glm::length(glm::vec2(bounds.size.x, bounds.size.y)) / 2.0f;
    const glm::mat4 toLocal = glm::inverse(logical);
    for (const WeightedLight& weighted :
         strongestLights(lights, centre, radius, lighting.maxPointLightsPerDraw)) {
        const vkr::PointLightSubmission& light = *weighted.light;
        const glm::vec2 local(toLocal * glm::vec4(light.position, 0.0f, 1.0f));
        passes.push_back({vkr::LightingPass::Point,
                          glm::vec4(local, light.height / scale, light.range / scale),
                          glm::vec4(light.colour, light.intensity)});
    }
}

} // namespace

std::vector<LitPass> planLitPasses(const LitMaterial& material, const glm::mat4& logical,
                                   const AABB& localBounds, const vkr::SceneLighting& lighting,
                                   const std::vector<vkr::PointLightSubmission>& pointLights) {
    std::vector<LitPass> passes{ambientPass(material, lighting)};
    if (!material.lightingEnabled) {
        return passes;
    }
    if (lighting.directionalEnabled && lighting.directionalIntensity > 0.0f) {
        passes.push_back(directionalPass(glm::inverse(glm::mat3(logical)), lighting));
    }
    if (lighting.maxPointLightsPerDraw != 0) {
        appendPointPasses(passes, logical, localBounds, lighting, pointLights);
    }
    return passes;
}

glm::vec4 litMaterialVector(const LitMaterial& material) {
    const auto named = [](const vk::TextureHandle& texture) { return !texture.key().empty(); };
    // Negative values act as markers: -1 when the material value is disabled, -2 when the first
    // material texture supplies it. Otherwise the first scalar is passed on.
    float value = -1.0f;
    if (material.materialValueEnabled) {
        value = named(material.materialTextures[0]) ? -2.0f : material.scalars[0];
    }
    const float third = named(material.materialTextures[1]) ? material.scalars[2] : 0.0f;
    return {value, material.scalars[1], third, 0.0f};
}

} // namespace Vorel

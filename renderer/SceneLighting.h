#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace vkr {

// One pass of a lit draw: the ambient base, then light added on top.
enum class LightingPass : std::int32_t { Ambient = 0, Directional = 1, Point = 2 };

// The lights of a lit scene, as a lit draw reads them.
struct SceneLighting {
    glm::vec3 ambientColour{1.0f};
    float ambientIntensity = 1.0f;
    bool directionalEnabled = false;
    // Towards the light, in the scene's coordinates.
    glm::vec3 directionalDirection{0.0f, 0.0f, 1.0f};
    glm::vec3 directionalColour{1.0f};
    float directionalIntensity = 0.0f;
    // The strongest point lights kept per draw; 0 draws none.
    std::uint32_t maxPointLightsPerDraw = 4;
};

// One point light offered to every lit draw of a frame, in scene coordinates.
struct PointLightSubmission {
    glm::vec2 position{0.0f};
    float range = 0.0f;
    // Height of the light above the drawing plane.
    float height = 0.0f;
    glm::vec3 colour{1.0f};
    float intensity = 0.0f;
};

} // namespace vkr

/*
 * Pairs a set of flag bits with a value for each animatable property, so that code applying a key
 * asks carries() before it uses a value.
 */
#pragma once

#include "app/Angle.h"
#include "app/Point.h"

#include <glm/vec4.hpp>

#include <cstdint>

namespace Vorel {

// One key of an animation: the properties it carries (flags) and their values.
struct KeyFrame {
    // One bit per property, so flags combine with a bitwise or: Position and Colour together are
    // 0x021.
    enum Flag : std::uint16_t {
        Position = 0x001,
        Origin = 0x002,
        Rotation = 0x004,
        Scale = 0x008,
        Colour = 0x020,
        Noise = 0x040,
        ShaderParameters = 0x080,
        Opacity = 0x100,
        CircleStart = 0x200,
    };

    std::uint16_t flags = 0;
    std::int32_t ease = 0;
    std::int32_t noiseType = 3;
    std::int32_t noiseSeed = 1337;
    Point noiseTimeScale{1.0f, 1.0f};
    float noiseOctaves = 4.0f;
    float noiseFrequency = 1.0f;
    Point noisePositionAmplitude;
    Point noiseScaleAmplitude;
    float noiseRotationAmplitude = 0.0f;
    Point position;
    Point origin;
    Angle rotation;
    Point scale;
    glm::vec4 colour{1.0f};
    float opacity = 1.0f;
    float circleStart = 0.0f;
    glm::vec4 shaderParameterA{0.0f};
    glm::vec4 shaderParameterB{0.0f};

    // With flags 0x021, Colour gives 0x020 and is carried, while Scale gives 0 and is not.
    bool carries(Flag flag) const { return (flags & flag) != 0; }
};

} // namespace Vorel

#pragma once

#include "app/Point.h"
#include "renderer/ParticleSystem.h"

#include <glm/vec4.hpp>

#include <array>
#include <cstdint>

namespace Vorel {

// A range a value is drawn from per particle.
struct ParticleRange {
    float min = 0.0f;
    float max = 0.0f;
};

struct ParticleCurveKey {
    // Fraction of the particle's life.
    float time = 0.0f;
    float value = 0.0f;
};

// A value over a particle's life, between a minimum and a maximum curve of 1
// to 4 keys each.
struct ParticleValue {
    bool enabled = false;
    std::uint32_t minimumKeyCount = 1;
    std::uint32_t maximumKeyCount = 1;
    std::array<ParticleCurveKey, 4> minimumKeys{};
    std::array<ParticleCurveKey, 4> maximumKeys{};
};

struct ParticleGradientKey {
    float time = 0.0f;
    glm::vec4 colour{0.0f};
};

// A colour over a particle's life, laid out like a value.
struct ParticleGradient {
    bool enabled = false;
    std::uint32_t minimumKeyCount = 1;
    std::uint32_t maximumKeyCount = 1;
    std::array<ParticleGradientKey, 4> minimumKeys{};
    std::array<ParticleGradientKey, 4> maximumKeys{};
};

// The whole configuration of one particle emitter.
struct ParticleEmitterConfig {
    ParticleChannel channel = ParticleChannel::World;
    float rate = 0.0f;
    std::uint32_t seed = 0;
    Point direction{0.0f, -1.0f};
    float coneAngle = 0.0f;
    ParticleRange lifetime{1.0f, 1.0f};
    ParticleRange speed;
    ParticleRange startSize{1.0f, 1.0f};
    ParticleRange endSize{1.0f, 1.0f};
    glm::vec4 startColourMin{1.0f};
    glm::vec4 startColourMax{1.0f};
    glm::vec4 endColourMin{0.0f};
    glm::vec4 endColourMax{0.0f};
    ParticleRange initialRotation;
    ParticleRange angularVelocity;
    Point acceleration;
    std::uint32_t shapeType = 0;
    std::uint32_t directionMode = 0;
    Point shapeOffset;
    Point shapeSize;
    Point positionJitter;
    float innerRadius = 0.0f;
    float arcStart = 0.0f;
    float arcAngle = 6.2831855f;
    Point velocityJitterMin;
    Point velocityJitterMax;
    ParticleValue sizeOverLifetime;
    ParticleValue dragOverLifetime;
    ParticleGradient colourOverLifetime;
    bool noiseEnabled = false;
    std::uint32_t noiseSeed = 0;
    std::uint32_t noiseOctaves = 1;
    Point noiseStrength;
    Point noisePositionAmount;
    float noiseFrequency = 0.05f;
    float noiseScrollSpeed = 0.0f;
    float noiseRotationAmount = 0.0f;
    float noiseSizeAmount = 0.0f;
    ParticleValue noiseStrengthOverLifetime;
};

// A texture rectangle of a particle.
struct ParticleFrame {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

enum class ParticleFrameMode : std::int32_t { None = 0, Random = 1, OverLifetime = 2 };

} // namespace Vorel

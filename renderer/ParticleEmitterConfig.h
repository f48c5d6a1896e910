#pragma once

#include "app/Point.h"
#include "renderer/ParticleSystem.h"

#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
    std::array<ParticleCurveKey, 4> minimumKeys{{{0.0f, 0.0f}, {1.0f, 0.0f}, {}, {}}};
    std::array<ParticleCurveKey, 4> maximumKeys{{{0.0f, 0.0f}, {1.0f, 0.0f}, {}, {}}};
    std::uint32_t minimumKeyCount = 2;
    std::uint32_t maximumKeyCount = 2;

    // The value at normalised age t, blended from the minimum curve to the
    // maximum one by random (both clamped to 0..1); what the GPU computes.
    float evaluate(float t, float random) const;
};

struct ParticleGradientKey {
    float time = 0.0f;
    glm::vec4 colour{0.0f};
};

// A colour over a particle's life, laid out like a value.
struct ParticleGradient {
    bool enabled = false;
    std::array<ParticleGradientKey, 4> minimumKeys{{{0.0f, glm::vec4(1.0f)}, {1.0f, glm::vec4(1.0f)}, {}, {}}};
    std::array<ParticleGradientKey, 4> maximumKeys{{{0.0f, glm::vec4(1.0f)}, {1.0f, glm::vec4(1.0f)}, {}, {}}};
    std::uint32_t minimumKeyCount = 2;
    std::uint32_t maximumKeyCount = 2;

    glm::vec4 evaluate(float t, float random) const;
};

enum class ParticleShapeType : std::uint32_t {
    Point = 0,
    Line = 1,
    Box = 2,
    BoxEdge = 3,
    Ellipse = 4,
    EllipseEdge = 5,
};

enum class ParticleDirectionMode : std::uint32_t {
    Vector = 0,
    Outward = 1,
    Inward = 2,
    TangentClockwise = 3,
    TangentCounterClockwise = 4,
};

// Where particles are born and which way they leave; offset and size are in
// the emitter's local units.
struct ParticleShapeConfig {
    std::uint32_t type = 0;
    std::uint32_t directionMode = 0;
    Point offset;
    Point size;
    // Fraction 0..1 of the ellipse.
    float innerRadius = 0.0f;
    float arcStart = 0.0f;
    float arcAngle = 6.2831855f;
    Point positionJitter;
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
    ParticleShapeConfig shape;
    Point velocityJitterMin;
    Point velocityJitterMax;
    ParticleValue sizeOverLifetime;
    ParticleGradient colourOverLifetime;
    ParticleValue dragOverLifetime;
    bool noiseEnabled = false;
    std::uint32_t noiseSeed = 0;
    Point noiseStrength;
    float noiseFrequency = 0.05f;
    float noiseScrollSpeed = 0.0f;
    std::uint32_t noiseOctaves = 1;
    ParticleValue noiseStrengthOverLifetime;
    Point noisePositionAmount;
    float noiseRotationAmount = 0.0f;
    float noiseSizeAmount = 0.0f;
};

// A sprite frame: edge coordinates in pixels of the source image.
struct ParticleFrame {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Other values behave as Fixed.
enum class ParticleFrameMode : std::int32_t { Fixed = 0, Random = 1, OverLifetime = 2 };

struct ParticleVisualConfig {
    // An asset path; empty means the built-in white texel.
    std::string texture;
    std::vector<ParticleFrame> frames;
    ParticleFrameMode mode = ParticleFrameMode::Fixed;
    // The frame index of the fixed mode.
    std::uint32_t parameter = 0;
};

} // namespace Vorel

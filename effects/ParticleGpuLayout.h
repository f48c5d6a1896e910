#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

// What the particle shader programs and the CPU share: descriptor set 0's
// bindings, the records the CPU writes and their std430 layouts, the push
// constants and the specialisation constant of each program. The GLSL in
// shaders/particle_*.{comp,vert,frag} declares the same.
namespace Vorel::ParticleGpuLayout {

// Descriptor set 0. Every binding is a storage buffer bound whole, except
// the atlas, a combined image sampler.
enum Binding : std::uint32_t {
    Particles = 0,
    FreeList = 1,
    WorldAlive = 2,
    OverlayAlive = 3,
    Counters = 4,
    SpawnCommands = 5,
    Indirect = 6,
    Frames = 7,
    Atlas = 8,
    Profiles = 9,
};
inline constexpr std::uint32_t bindingCount = 10;
// Two sets, one per frame slot; binding 5 and 9 differ between them.
inline constexpr std::uint32_t frameSlots = 2;

// Specialisation constant 0 of the compute program: the phase it runs.
enum Phase : std::uint32_t {
    Initialise = 0,
    Clear = 1,
    Simulate = 2,
    Spawn = 3,
    Finalize = 4,
};
inline constexpr std::uint32_t phaseCount = 5;
inline constexpr std::uint32_t workgroupSize = 256;
// Specialisation constant 0 of the vertex program is the channel (0 world,
// 1 overlay), which picks the alive list it draws.
inline constexpr std::uint32_t channelCount = 2;

// Sizes of the records that only the GPU writes; a particle record's is
// particleRecordBytes (renderer/VulkanDeviceSelection.h).
inline constexpr std::uint64_t indexBytes = 4;
// freeCount, worldCount, overlayCount, padCounter.
inline constexpr std::uint64_t countersBytes = 16;
// Two indirect draw records: world, then overlay.
inline constexpr std::uint64_t indirectBytes = 32;

inline constexpr std::uint32_t frameRecordCount = 4096;
inline constexpr std::uint32_t profileRecordCount = 2048;

// Binding 7, array stride 32. Record 0 is the white texel.
struct FrameRecord {
    // left u, top v, right u, bottom v in normalised atlas coordinates.
    glm::vec4 uvRect{0.0f};
    // atlas layer, 0, 0, 0.
    std::array<std::uint32_t, 4> metadata{};
};
static_assert(sizeof(FrameRecord) == 32);
static_assert(offsetof(FrameRecord, metadata) == 16);

// A curve as four keys: entry i is key min(i, count - 1).
struct CurveRecord {
    glm::vec4 times{0.0f};
    glm::vec4 values{0.0f};
};

// Binding 9, array stride 400: what a particle reads of its emitter while it
// lives. Each value blends a minimum and a maximum curve by a per-particle
// random factor.
struct ProfileRecord {
    CurveRecord sizeMinimum;
    CurveRecord sizeMaximum;
    CurveRecord dragMinimum;
    CurveRecord dragMaximum;
    CurveRecord noiseMinimum;
    CurveRecord noiseMaximum;
    glm::vec4 colourMinimumTimes{0.0f};
    glm::vec4 colourMaximumTimes{0.0f};
    std::array<glm::vec4, 4> colourMinimum{};
    std::array<glm::vec4, 4> colourMaximum{};
    // noiseStrength x, y, noiseFrequency, noiseScrollSpeed.
    glm::vec4 noiseMotion{0.0f};
    // noisePositionAmount x, y, noiseRotationAmount, noiseSizeAmount.
    glm::vec4 noiseAmounts{0.0f};
    // noiseSeed, noiseOctaves, noise enabled (1 or 0), 0.
    std::array<std::uint32_t, 4> metadata{};
};
static_assert(sizeof(ProfileRecord) == 400);
static_assert(offsetof(ProfileRecord, dragMinimum) == 64);
static_assert(offsetof(ProfileRecord, noiseMinimum) == 128);
static_assert(offsetof(ProfileRecord, colourMinimumTimes) == 192);
static_assert(offsetof(ProfileRecord, colourMinimum) == 224);
static_assert(offsetof(ProfileRecord, colourMaximum) == 288);
static_assert(offsetof(ProfileRecord, noiseMotion) == 352);
static_assert(offsetof(ProfileRecord, metadata) == 384);

// Binding 5, array stride 288 (particleSpawnCommandBytes): one spawning
// emitter of one frame.
struct SpawnCommand {
    // emitter id low, high, particles to spawn, channel.
    std::array<std::uint32_t, 4> emitterCountChannel{};
    // seed, spawn sequence low, high, 0.
    std::array<std::uint32_t, 4> seedSequence{};
    // origin x, y; direction x, y.
    glm::vec4 originDirection{0.0f};
    // cone angle, speed minimum, maximum, 0.
    glm::vec4 coneSpeed{0.0f};
    // lifetime minimum, maximum; start size minimum, maximum.
    glm::vec4 lifetimeStartSize{0.0f};
    // end size minimum, maximum; initial rotation minimum, maximum.
    glm::vec4 endSizeRotation{0.0f};
    // angular velocity minimum, maximum; acceleration x, y.
    glm::vec4 angularAcceleration{0.0f};
    glm::vec4 startColourMin{0.0f};
    glm::vec4 startColourMax{0.0f};
    glm::vec4 endColourMin{0.0f};
    glm::vec4 endColourMax{0.0f};
    // frame offset, frame count, frame mode, frame parameter.
    std::array<std::uint32_t, 4> visual{};
    // shape type, direction mode, profile slot, 0.
    std::array<std::uint32_t, 4> shapeProfile{};
    // World matrix column 0 (then 1) x, y; 0; 0.
    glm::vec4 shapeAxisX{0.0f};
    glm::vec4 shapeAxisY{0.0f};
    // shape size x, y; inner radius; arc start.
    glm::vec4 shapeParams{0.0f};
    // arc angle; position jitter x, y; 0.
    glm::vec4 shapeMore{0.0f};
    // minimum x, minimum y, maximum x, maximum y.
    glm::vec4 velocityJitter{0.0f};
};
static_assert(sizeof(SpawnCommand) == 288);
static_assert(offsetof(SpawnCommand, visual) == 176);
static_assert(offsetof(SpawnCommand, velocityJitter) == 272);

// The compute program's push constants ("params").
struct ComputeParams {
    float dt = 0.0f;
    std::uint32_t capacity = 0;
    std::uint32_t commandCount = 0;
    std::uint32_t clearLo = 0;
    std::uint32_t clearHi = 0;
    float time = 0.0f;
    glm::vec2 originDelta{0.0f};
    glm::vec2 worldOrigin{0.0f};
};
static_assert(sizeof(ComputeParams) == 40);
static_assert(offsetof(ComputeParams, originDelta) == 24);

// The vertex program's push constants ("params"): a column-major matrix.
struct VertexParams {
    glm::mat4 mvp{1.0f};
};
static_assert(sizeof(VertexParams) == 64);

} // namespace Vorel::ParticleGpuLayout

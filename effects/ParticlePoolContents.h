#pragma once

#include "effects/ParticleGpuLayout.h"
#include "renderer/VulkanDeviceSelection.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/vec4.hpp>
#include <vector>

namespace Vorel {

// Binding 0, array stride 176: one slot of the particle pool, written only
// by the GPU.
struct ParticleRecord {
    // position x, y; age in seconds; 0.
    glm::vec4 positionAge{0.0f};
    // velocity x, y; lifetime in seconds; 0.
    glm::vec4 velocityLife{0.0f};
    // start size, end size, rotation, angular velocity.
    glm::vec4 sizeRotation{0.0f};
    glm::vec4 acceleration{0.0f};
    glm::vec4 startColour{0.0f};
    glm::vec4 endColour{0.0f};
    // emitter id low, high; channel; 1 when alive.
    std::array<std::uint32_t, 4> metadata{};
    // frame offset, frame count, frame mode, selected frame.
    std::array<std::uint32_t, 4> visual{};
    // random factors of size, colour, drag and noise.
    glm::vec4 dynamics{0.0f};
    // profile slot, spawn sequence low, high, 0.
    std::array<std::uint32_t, 4> profile{};
    // noise offsets of the last step: position x, y; rotation; size.
    glm::vec4 noiseState{0.0f};
};
static_assert(sizeof(ParticleRecord) == particleRecordBytes);
static_assert(offsetof(ParticleRecord, metadata) == 96);
static_assert(offsetof(ParticleRecord, noiseState) == 160);

// A copy of the particle pool as the GPU left it, for checking the
// simulation; the frame path never reads the pool back.
struct ParticlePoolContents {
    // freeCount, worldCount, overlayCount, padCounter.
    std::array<std::uint32_t, 4> counters{};
    // The world draw's arguments, then the overlay draw's.
    std::array<std::uint32_t, 8> indirect{};
    std::vector<ParticleRecord> particles;
    std::vector<std::uint32_t> freeList;
    std::vector<std::uint32_t> worldAlive;
    std::vector<std::uint32_t> overlayAlive;
};

} // namespace Vorel

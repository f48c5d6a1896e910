#pragma once

#include <cstdint>

namespace Vorel {

// The particle backend's state for one emitter id, kept between frames.
struct ParticleEmitterCursor {
    // Fractional particles carried from one step to the next.
    double spawnAccumulator = 0.0;
    // Particles spawned so far; every particle draws its own random numbers.
    std::uint64_t spawnSequence = 0;
    std::uint64_t lastBurstSerial = 0;
    std::uint64_t lastClearSerial = 0;
    std::uint32_t frameOffset = 0;
    std::uint32_t frameCount = 1;
    std::uint32_t frameMode = 0;
    std::uint32_t frameParameter = 0;
    // -1 while the emitter has no profile slot; its commands then name slot 0.
    std::int32_t profileSlot = -1;
};

} // namespace Vorel

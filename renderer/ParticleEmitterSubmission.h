#pragma once

#include "renderer/ParticleEmitterConfig.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>

namespace Vorel {

// A self-contained copy of one emitter's state for one drawn frame. Burst
// and clear are requests: the backend acts once per change of their serials.
struct ParticleEmitterSubmission {
    std::uint64_t emitterId = 0;
    glm::mat4 worldMatrix{1.0f};
    ParticleEmitterConfig config;
    ParticleVisualConfig visual;
    bool running = false;
    std::uint64_t burstSerial = 0;
    std::uint32_t burstCount = 0;
    std::uint64_t clearSerial = 0;
    // Expires when the emitter is destroyed, so that the backend can forget
    // it once its particles are gone; empty for an emitter that never goes.
    std::weak_ptr<const void> emitterAlive;
};

} // namespace Vorel

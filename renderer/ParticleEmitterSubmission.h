#pragma once

#include "renderer/ParticleEmitterConfig.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>

namespace Vorel {

// The visual configuration of an emitter that was given none; one for the
// process, never changed.
inline const std::shared_ptr<const ParticleVisualConfig>& defaultParticleVisual() {
    static const auto shared = std::make_shared<const ParticleVisualConfig>();
    return shared;
}

// A self-contained record of one emitter's state for one drawn frame. Burst
// and clear are requests: the backend acts once per change of their serials.
// The visual configuration is shared rather than copied: an emitter replaces
// it whole on every change and never alters one it handed out, so a frame's
// submissions allocate nothing, and a holder of the last one sees by the
// pointer alone whether texture and frames changed.
struct ParticleEmitterSubmission {
    std::uint64_t emitterId = 0;
    glm::mat4 worldMatrix{1.0f};
    ParticleEmitterConfig config;
    std::shared_ptr<const ParticleVisualConfig> visual = defaultParticleVisual();
    bool running = false;
    std::uint64_t burstSerial = 0;
    std::uint32_t burstCount = 0;
    std::uint64_t clearSerial = 0;
    // Expires when the emitter is destroyed, so that the backend can forget
    // it once its particles are gone; empty for an emitter that never goes.
    std::weak_ptr<const void> emitterAlive;
};

} // namespace Vorel

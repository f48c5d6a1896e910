#pragma once

#include "effects/ParticleProfileTable.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Vorel {

// The backend's state for one emitter id.
struct ParticleEmitterCursor {
    // Fractional particles carried between frames.
    double spawnAccumulator = 0.0;
    // Particles spawned so far.
    std::uint64_t spawnSequence = 0;
    std::uint64_t lastBurstSerial = 0;
    std::uint64_t lastClearSerial = 0;
    std::uint32_t frameOffset = 0;
    std::uint32_t frameCount = 1;
    std::uint32_t frameMode = 0;
    std::uint32_t frameParameter = 0;
    // -1 for none.
    std::int32_t profileSlot = -1;
    // Latest time a particle it spawned can still be alive; negative before
    // its first spawn.
    double aliveUntil = -1.0;
};

// The cursors of the emitters a backend has seen. An emitter's cursor lives
// while the emitter does, so that its burst and clear requests fire once,
// and is forgotten (its profile slot given back) once the emitter is
// destroyed and none of its particles can be alive.
class ParticleEmitterCursors {
public:
    // The emitter's cursor, made on first use. `emitterAlive` expires when
    // the emitter is destroyed; an emitter without one is never forgotten.
    ParticleEmitterCursor& cursorFor(std::uint64_t emitterId,
                                     const std::weak_ptr<const void>& emitterAlive);
    ParticleEmitterCursor* find(std::uint64_t emitterId);
    void forgetDestroyed(double now, ParticleProfileTable& profiles);
    std::size_t size() const { return cursors_.size(); }
    void clear() { cursors_.clear(); }

private:
    struct Entry {
        ParticleEmitterCursor cursor;
        std::weak_ptr<const void> emitterAlive;
        bool tracked = false;
    };

    std::unordered_map<std::uint64_t, Entry> cursors_;
};

} // namespace Vorel

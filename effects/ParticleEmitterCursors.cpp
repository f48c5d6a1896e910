/*
 * Keeps one cursor per emitter id, made on the first request, and drops it with its profile slot
 * once the emitter has expired and its particles' time is over.
 */
#include "effects/ParticleEmitterCursors.h"

namespace Vorel {

namespace {

// expired() is true for a pointer that was never set as well as for a destroyed emitter; comparing
// owners tells the two apart.
bool isEmpty(const std::weak_ptr<const void>& pointer) {
    const std::weak_ptr<const void> empty;
    return !pointer.owner_before(empty) && !empty.owner_before(pointer);
}

} // namespace

ParticleEmitterCursor&
ParticleEmitterCursors::cursorFor(std::uint64_t emitterId,
                                  const std::weak_ptr<const void>& emitterAlive) {
    const auto [found, made] = cursors_.try_emplace(emitterId);
    // Only the first call's pointer is kept; later ones for the same id are ignored.
    if (made) {
        found->second.emitterAlive = emitterAlive;
        found->second.tracked = !isEmpty(emitterAlive);
    }
    return found->second.cursor;
}

ParticleEmitterCursor* ParticleEmitterCursors::find(std::uint64_t emitterId) {
    const auto found = cursors_.find(emitterId);
    return found == cursors_.end() ? nullptr : &found->second.cursor;
}

void ParticleEmitterCursors::forgetDestroyed(double now, ParticleProfileTable& profiles) {
    std::erase_if(cursors_, [&](const auto& item) {
        const Entry& entry = item.second;
        // With aliveUntil 5.0 the entry stays at now 5.0 and goes at 5.1.
        if (!entry.tracked || !entry.emitterAlive.expired() || entry.cursor.aliveUntil >= now)
            return false;
        if (entry.cursor.profileSlot >= 0)
            profiles.release(static_cast<std::uint32_t>(entry.cursor.profileSlot));
        return true;
    });
}

} // namespace Vorel

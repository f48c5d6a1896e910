/*
 * Checks how the backend hands its limited profile slots to emitter cursors, and when a slot
 * becomes free again. A cursor asks through resolveProfile and remembers its slot; when the table
 * is full it draws with slot 0 and stores -1. A slot comes back through forgetDestroyedEmitters,
 * once the emitter is destroyed and its last particle's time has passed.
 */
#include "effects/ParticleBackend.h"
#include "renderer/ParticleEmitterSubmission.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ParticleBackendProfileTest {

TEST(ParticleBackendProfiles, EachCursorKeepsItsSlotAndOneTooManySharesSlotZero) {
    Vorel::ParticleBackend backend;
    const Vorel::ParticleEmitterConfig config;
    std::vector<Vorel::ParticleEmitterCursor> cursors(Vorel::ParticleProfileTable::slotCount + 1);
    for (std::uint32_t i = 0; i < Vorel::ParticleProfileTable::slotCount; ++i) {
        ASSERT_EQ(backend.resolveProfile(config, cursors[i]), i);
        ASSERT_EQ(cursors[i].profileSlot, static_cast<std::int32_t>(i));
    }
    // Asking again with a cursor that holds a slot returns the same slot and takes no new one.
    EXPECT_EQ(backend.resolveProfile(config, cursors[0]), 0u);
    EXPECT_EQ(backend.resolveProfile(config, cursors.back()), 0u);
    EXPECT_EQ(cursors.back().profileSlot, -1) << "it asks again at its next submission";
}

// Emitters come and go; at most 2048 are alive at once, and each alive one
// draws with its own profile.
TEST(ParticleBackendProfiles, ADestroyedEmittersSlotGoesToTheNextEmitterOnceItsParticlesAreGone) {
    Vorel::ParticleBackend backend;
    const Vorel::ParticleEmitterConfig config;
    std::vector<std::shared_ptr<const int>> alive;
    const auto submit = [&](std::uint64_t id) -> Vorel::ParticleEmitterCursor& {
        // This list is the lasting owner of the life tokens, so resetting an entry destroys that
        // emitter. Id n sits at index n - 1 for the first 2048.
        alive.push_back(std::make_shared<const int>(0));
        Vorel::ParticleEmitterSubmission submission;
        submission.emitterId = id;
        submission.emitterAlive = alive.back();
        auto& cursor = backend.cursorFor(submission);
        backend.resolveProfile(config, cursor);
        return cursor;
    };
    std::int32_t freed = -1;
    for (std::uint64_t id = 1; id <= Vorel::ParticleProfileTable::slotCount; ++id) {
        auto& cursor = submit(id);
        cursor.aliveUntil = 10.0;
        if (id == 7)
            freed = cursor.profileSlot;
    }
    EXPECT_EQ(submit(5000).profileSlot, -1) << "the 2049th emitter alive at once";
    alive[6].reset();
    backend.forgetDestroyedEmitters(10.0);
    EXPECT_EQ(submit(5001).profileSlot, -1) << "its particles may still be drawn";
    // The time must be past aliveUntil: 10.0 was not enough, 10.5 is. Emitters 5000 and 5001 still
    // wait, but 5002 is the first to ask after the slot came free.
    backend.forgetDestroyedEmitters(10.5);
    EXPECT_EQ(submit(5002).profileSlot, freed);
    EXPECT_EQ(backend.profileSlotsInUse(), Vorel::ParticleProfileTable::slotCount);
}

} // namespace ParticleBackendProfileTest

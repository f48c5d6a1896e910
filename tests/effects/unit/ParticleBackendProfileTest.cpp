#include "effects/ParticleBackend.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(backend.resolveProfile(config, cursors[0]), 0u);
    EXPECT_EQ(backend.resolveProfile(config, cursors.back()), 0u);
    EXPECT_EQ(cursors.back().profileSlot, -1) << "it asks again at its next submission";
}

} // namespace ParticleBackendProfileTest

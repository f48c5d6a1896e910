/*
 * Checks the table of profile slots and the cursors that hold those slots for emitters. The table
 * hands out slots, takes them back, and copies changed records into one array per frame slot. The
 * cursors keep each emitter's state by id, and forgetDestroyed drops a cursor and returns its slot
 * to the table. The tests drive time by hand through the first argument of forgetDestroyed.
 */
#include "effects/ParticleEmitterCursors.h"

#include "effects/ParticleProfileTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ParticleEmitterCursorsTest {

using Vorel::ParticleProfileTable;
using Vorel::ParticleGpuLayout::ProfileRecord;

// One field is enough to tell records apart, so the others keep their defaults.
ProfileRecord recordOf(float value) {
    ProfileRecord record;
    record.noiseMotion.x = value;
    return record;
}

// A frame slot's copy of the records, as the GPU sees it.
struct SlotCopy {
    // Starts at -1, a value the tests never write to the table, so a record that was not published
    // is easy to see.
    std::vector<ProfileRecord> records{ParticleProfileTable::slotCount, recordOf(-1)};
    void publishFrom(ParticleProfileTable& table, std::uint32_t frameSlot) {
        table.publish(frameSlot, records);
    }
};

TEST(ParticleProfileTable, HandsOutEverySlotOnceAndGivenBackSlotsAgain) {
    ParticleProfileTable table;
    for (std::uint32_t slot = 0; slot < ParticleProfileTable::slotCount; ++slot)
        ASSERT_EQ(table.acquire(), slot);
    EXPECT_EQ(table.acquire(), std::nullopt);
    table.release(7);
    // Releasing a free slot again changes nothing. If slot 7 were listed twice, the second acquire
    // below would hand it to two owners instead of returning nullopt.
    table.release(7);
    EXPECT_EQ(table.slotsInUse(), ParticleProfileTable::slotCount - 1);
    EXPECT_EQ(table.acquire(), 7u);
    EXPECT_EQ(table.acquire(), std::nullopt);
}

TEST(ParticleProfileTable, EachFrameSlotGetsEveryChangedRecordWhenItPublishes) {
    ParticleProfileTable table;
    const std::uint32_t slot = *table.acquire();
    std::array<SlotCopy, 2> copies;
    table.write(slot, recordOf(1));
    copies[0].publishFrom(table, 0);
    EXPECT_EQ(copies[0].records[slot].noiseMotion.x, 1);
    // The frame in flight on slot 0 keeps reading 1 while slot 1 takes 2.
    table.write(slot, recordOf(2));
    copies[1].publishFrom(table, 1);
    EXPECT_EQ(copies[0].records[slot].noiseMotion.x, 1);
    EXPECT_EQ(copies[1].records[slot].noiseMotion.x, 2);
    // Slot 0 still gets the change although slot 1 has already taken it: what is left to copy is
    // tracked for each frame slot separately.
    copies[0].publishFrom(table, 0);
    EXPECT_EQ(copies[0].records[slot].noiseMotion.x, 2);
    // An unchanged record is not copied again.
    copies[0].records[slot] = recordOf(-1);
    // The copy was set to -1 by hand, so a needless copy would show as 2.
    table.write(slot, recordOf(2));
    copies[0].publishFrom(table, 0);
    EXPECT_EQ(copies[0].records[slot].noiseMotion.x, -1);
}

TEST(ParticleProfileTable, ASlotHandedOutAgainIsWrittenEvenWithTheSameRecord) {
    ParticleProfileTable table;
    const std::uint32_t slot = *table.acquire();
    SlotCopy copy;
    table.write(slot, recordOf(3));
    copy.publishFrom(table, 0);
    // Giving the slot back must also forget what was written to it. Otherwise the second write of
    // 3 would count as unchanged, and the copy would stay at -1.
    table.release(slot);
    copy.records[slot] = recordOf(-1);
    ASSERT_EQ(table.acquire(), slot);
    table.write(slot, recordOf(3));
    copy.publishFrom(table, 0);
    EXPECT_EQ(copy.records[slot].noiseMotion.x, 3);
}

class ParticleEmitterCursors : public ::testing::Test {
protected:
    // A cursor for the emitter whose life `alive` stands for, holding a slot.
    Vorel::ParticleEmitterCursor& cursorOf(std::uint64_t id,
                                           const std::shared_ptr<const std::uint64_t>& alive,
                                           double aliveUntil) {
        auto& cursor = cursors.cursorFor(id, alive);
        // The result is dereferenced unchecked, so a test must leave a slot free before it calls
        // this.
        cursor.profileSlot = static_cast<std::int32_t>(*profiles.acquire());
        cursor.aliveUntil = aliveUntil;
        return cursor;
    }
    Vorel::ParticleEmitterCursors cursors;
    ParticleProfileTable profiles;
};

TEST_F(ParticleEmitterCursors, ADestroyedEmitterIsForgottenOnceItsParticlesAreGone) {
    auto alive = std::make_shared<const std::uint64_t>(1);
    cursorOf(1, alive, 5.0).lastBurstSerial = 3;
    // Time 10 is well past aliveUntil, but the token still lives, and that alone keeps the cursor.
    cursors.forgetDestroyed(10.0, profiles);
    ASSERT_NE(cursors.find(1), nullptr) << "a living emitter keeps its serials";
    EXPECT_EQ(cursors.find(1)->lastBurstSerial, 3u);
    alive.reset();
    // At exactly aliveUntil the cursor stays; it goes only when the time is later, as at 5.5
    // below.
    cursors.forgetDestroyed(5.0, profiles);
    EXPECT_NE(cursors.find(1), nullptr) << "its particles may still be drawn";
    cursors.forgetDestroyed(5.5, profiles);
    EXPECT_EQ(cursors.find(1), nullptr);
    EXPECT_EQ(profiles.slotsInUse(), 0u);
    EXPECT_EQ(profiles.acquire(), 0u) << "its slot is handed out again";
}

TEST_F(ParticleEmitterCursors, AnEmitterWithoutALifeTokenIsKept) {
    // Without a token nothing can tell that the emitter was destroyed, so the cursor stays
    // although its time of -1 is long past.
    cursorOf(2, nullptr, -1.0);
    cursors.forgetDestroyed(100.0, profiles);
    EXPECT_NE(cursors.find(2), nullptr);
}

TEST_F(ParticleEmitterCursors, CreatingAndDestroyingEmittersForeverKeepsTheTablesSmall) {
    // Runs through three times as many emitters as there are slots, one alive at a time. If
    // forgetting did not return the slots, the table would run out after the first third.
    for (std::uint64_t id = 1; id <= 3 * ParticleProfileTable::slotCount; ++id) {
        auto alive = std::make_shared<const std::uint64_t>(id);
        cursorOf(id, alive, static_cast<double>(id));
        alive.reset();
        cursors.forgetDestroyed(static_cast<double>(id) + 0.5, profiles);
    }
    EXPECT_EQ(cursors.size(), 0u);
    EXPECT_EQ(profiles.slotsInUse(), 0u);
}

} // namespace ParticleEmitterCursorsTest

#pragma once

#include "effects/ParticleGpuLayout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Vorel {

// The emitters' profile slots and records. Slots of forgotten emitters are
// given back and handed out again. Each frame slot has its own copy of the
// records on the GPU, brought up to date when that frame slot is recorded,
// so that a frame in flight always reads whole records of its own
// submission.
class ParticleProfileTable {
public:
    static constexpr std::uint32_t slotCount = ParticleGpuLayout::profileRecordCount;

    // A free slot (given-back ones first); nothing when all are in use.
    std::optional<std::uint32_t> acquire();
    void release(std::uint32_t slot);
    std::uint32_t slotsInUse() const {
        return handedOut_ - static_cast<std::uint32_t>(free_.size());
    }

    // Keeps the slot's record; frame slots copy it when it changed.
    void write(std::uint32_t slot, const ParticleGpuLayout::ProfileRecord& record);
    // Copies the records written since this frame slot last published to
    // `target`, that frame slot's slotCount records.
    void publish(std::uint32_t frameSlot, std::span<ParticleGpuLayout::ProfileRecord> target);

private:
    struct Entry {
        ParticleGpuLayout::ProfileRecord record;
        bool inUse = false;
        // False until the slot's present holder writes it.
        bool written = false;
        // Per frame slot: written since that frame slot last published.
        std::array<bool, ParticleGpuLayout::frameSlots> unpublished{};
    };

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> free_;
    std::uint32_t handedOut_ = 0;
    std::array<std::vector<std::uint32_t>, ParticleGpuLayout::frameSlots> changed_;
};

} // namespace Vorel

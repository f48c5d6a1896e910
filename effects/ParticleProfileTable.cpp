/*
 * Hands out profile slots and copies changed records to each frame slot only when needed. write
 * keeps one record per slot and queues the slot for every frame slot; publish drains just its own
 * frame slot's queue, so the others still get the change later.
 */
#include "effects/ParticleProfileTable.h"

#include <cstring>
#include <utility>

namespace Vorel {

std::optional<std::uint32_t> ParticleProfileTable::acquire() {
    if (!free_.empty()) {
        const std::uint32_t slot = free_.back();
        free_.pop_back();
        entries_[slot].inUse = true;
        return slot;
    }
    if (handedOut_ == slotCount)
        return std::nullopt;
    // entries_ grows together with handedOut_, so the new entry's index is the number returned.
    entries_.emplace_back().inUse = true;
    return handedOut_++;
}

void ParticleProfileTable::release(std::uint32_t slot) {
    if (slot >= handedOut_ || !entries_[slot].inUse)
        return;
    entries_[slot].inUse = false;
    // Makes the next holder's first write count even if its record has the same bytes.
    entries_[slot].written = false;
    free_.push_back(slot);
}

void ParticleProfileTable::write(std::uint32_t slot,
                                 const ParticleGpuLayout::ProfileRecord& record) {
    if (slot >= handedOut_ || !entries_[slot].inUse)
        return;
    Entry& entry = entries_[slot];
    if (entry.written && std::memcmp(&entry.record, &record, sizeof(record)) == 0)
        return;
    entry.record = record;
    entry.written = true;
    for (std::size_t frameSlot = 0; frameSlot < changed_.size(); ++frameSlot) {
        // The flag limits a slot to one queue entry: two writes before a publish lead to one copy,
        // of the later record.
        if (!std::exchange(entry.unpublished[frameSlot], true))
            changed_[frameSlot].push_back(slot);
    }
}

void ParticleProfileTable::publish(std::uint32_t frameSlot,
                                   std::span<ParticleGpuLayout::ProfileRecord> target) {
    frameSlot %= ParticleGpuLayout::frameSlots;
    auto& changed = changed_[frameSlot];
    for (const std::uint32_t slot : changed) {
        entries_[slot].unpublished[frameSlot] = false;
        if (slot < target.size())
            target[slot] = entries_[slot].record;
    }
    changed.clear();
}

} // namespace Vorel

#pragma once

#include "scene/KeyFrame.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace Vorel {

// An animation's keys, sorted by time, at most one per time. The first few
// are held in the object itself: an animation of a few keys, as most are,
// is then read on every frame from the memory of the renderable that holds
// it. More keys move to an array of their own.
class AnimationKeys {
public:
    using Entry = std::pair<double, KeyFrame>;

    AnimationKeys() = default;
    // Entries in any order; of entries with equal times, the first one's
    // time and the last one's key are kept.
    AnimationKeys(std::initializer_list<Entry> entries);
    explicit AnimationKeys(std::vector<Entry> entries);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Entry& operator[](std::size_t index) const { return data()[index]; }
    const Entry* begin() const { return data(); }
    const Entry* end() const { return data() + size_; }

private:
    static constexpr std::size_t heldInline = 3;

    const Entry* data() const { return size_ <= heldInline ? held_.data() : spilled_.data(); }
    // Sorts and merges the entries of equal times; the count kept.
    static std::size_t sortUnique(std::span<Entry> entries);
    void keepSorted(std::vector<Entry>&& entries);

    std::size_t size_ = 0;
    std::array<Entry, heldInline> held_{};
    std::vector<Entry> spilled_;
};

} // namespace Vorel

/*
 * Brings keys given in any order into strictly increasing time order and stores them inline or in
 * a vector. The stored count alone decides which storage is read, so both constructors must fill
 * the one that matches the count after merging.
 */
#include "scene/AnimationKeys.h"

#include <algorithm>
#include <utility>

namespace Vorel {

AnimationKeys::AnimationKeys(std::initializer_list<Entry> entries) {
    if (entries.size() <= heldInline) {
        std::copy(entries.begin(), entries.end(), held_.begin());
        // Only the copied entries are sorted; the default ones behind them must not be merged in.
        size_ = sortUnique(std::span(held_.data(), entries.size()));
        return;
    }
    keepSorted(std::vector<Entry>(entries));
}

AnimationKeys::AnimationKeys(std::vector<Entry> entries) {
    keepSorted(std::move(entries));
}

void AnimationKeys::keepSorted(std::vector<Entry>&& entries) {
    size_ = sortUnique(entries);
    entries.resize(size_);
    // Tested after merging: five entries with two repeated times end up inline.
    if (size_ <= heldInline) {
        std::move(entries.begin(), entries.end(), held_.begin());
    } else {
        spilled_ = std::move(entries);
    }
}

std::size_t AnimationKeys::sortUnique(std::span<Entry> entries) {
    const auto earlier = [](const Entry& a, const Entry& b) { return a.first < b.first; };
    if (entries.size() <= heldInline) {
        // In place: a stable sort of many would take a buffer.
        for (std::size_t next = 1; next < entries.size(); ++next) {
            for (std::size_t at = next; at > 0 && earlier(entries[at], entries[at - 1]); --at) {
                std::swap(entries[at], entries[at - 1]);
            }
        }
    } else {
        std::stable_sort(entries.begin(), entries.end(), earlier);
    }
    // Compacts in place. Sorted entries (0, B), (1, A), (1, C) become (0, B), (1, C), and 2 is
    // returned.
    std::size_t kept = 0;
    for (Entry& entry : entries) {
        if (kept > 0 && !(entries[kept - 1].first < entry.first)) {
            entries[kept - 1].second = entry.second;
        } else {
            entries[kept++] = std::move(entry);
        }
    }
    return kept;
}

} // namespace Vorel

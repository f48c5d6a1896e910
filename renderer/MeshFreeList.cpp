/*
 * Hands out byte ranges from a list of free blocks and takes them back, working on 64-bit offsets
 * alone. Taking a range swaps its block for what is left of it at the same position, while giving
 * one back sorts and merges the entire list, so both keep the order the other needs.
 */
#include "renderer/MeshFreeList.h"

#include <algorithm>
#include <limits>

namespace Vorel {

MeshFreeList::MeshFreeList(std::uint64_t capacity) {
    if (capacity > 0)
        blocks_.push_back({0, capacity});
}

std::optional<std::uint64_t> MeshFreeList::alignUp(std::uint64_t value, std::uint64_t alignment) {
    if (alignment < 2)
        return value;
    // Rounding 13 up to 8 has remainder 5 and step 3, which gives 16.
    const std::uint64_t remainder = value % alignment;
    if (remainder == 0)
        return value;
    const std::uint64_t step = alignment - remainder;
    if (value > std::numeric_limits<std::uint64_t>::max() - step)
        return std::nullopt;
    return value + step;
}

std::optional<std::uint64_t> MeshFreeList::allocate(std::uint64_t size, std::uint64_t alignment) {
    if (size == 0)
        return 0;
    for (auto block = blocks_.begin(); block != blocks_.end(); ++block) {
        const auto aligned = alignUp(block->offset, alignment);
        // Keeps the sum of aligned offset and size from wrapping, which the fit test below needs.
        if (!aligned || *aligned > std::numeric_limits<std::uint64_t>::max() - size)
            continue;
        const std::uint64_t end = block->offset + block->size;
        if (end < *aligned + size)
            continue;
        // Taking 20 bytes at alignment 16 from {10, 100} uses 16 to 36 and leaves {10, 6} and {36,
        // 74}.
        std::vector<Block> leftovers;
        if (*aligned > block->offset)
            leftovers.push_back({block->offset, *aligned - block->offset});
        if (*aligned + size < end)
            leftovers.push_back({*aligned + size, end - (*aligned + size)});
        // Erasing invalidates the iterator, so the leftovers are worked out first.
        const auto position = blocks_.erase(block);
        blocks_.insert(position, leftovers.begin(), leftovers.end());
        return aligned;
    }
    return std::nullopt;
}

void MeshFreeList::free(std::uint64_t offset, std::uint64_t size) {
    if (size == 0)
        return;
    blocks_.push_back({offset, size});
    std::sort(blocks_.begin(), blocks_.end(),
              [](const Block& a, const Block& b) { return a.offset < b.offset; });
    std::vector<Block> merged;
    merged.reserve(blocks_.size());
    for (const Block& block : blocks_) {
        if (!merged.empty() && block.offset <= merged.back().offset + merged.back().size) {
            Block& last = merged.back();
            // The larger end wins, because a block may lie wholly inside the last one.
            last.size = std::max(last.offset + last.size, block.offset + block.size) - last.offset;
        } else {
            merged.push_back(block);
        }
    }
    blocks_ = std::move(merged);
}

} // namespace Vorel

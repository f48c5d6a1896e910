#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace Vorel {

// The free byte ranges of one mesh buffer, in ascending offset order, with
// touching ranges merged. First fit: an allocation takes the first block that
// holds the aligned range and leaves its alignment gap and tail behind.
class MeshFreeList {
public:
    struct Block {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        bool operator==(const Block&) const = default;
    };

    MeshFreeList() = default;
    // One free block of the whole capacity.
    explicit MeshFreeList(std::uint64_t capacity);

    // The aligned offset of a range of `size` bytes; nothing when no block
    // holds it. Size 0 gives offset 0 and takes nothing.
    std::optional<std::uint64_t> allocate(std::uint64_t size, std::uint64_t alignment);
    // Gives a range back, merging it with the blocks it touches or overlaps.
    void free(std::uint64_t offset, std::uint64_t size);

    const std::vector<Block>& blocks() const { return blocks_; }

    // `value` rounded up to a multiple of `alignment` (unchanged below 2);
    // nothing when that overflows.
    static std::optional<std::uint64_t> alignUp(std::uint64_t value, std::uint64_t alignment);

private:
    std::vector<Block> blocks_;
};

} // namespace Vorel

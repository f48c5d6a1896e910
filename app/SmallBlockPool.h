#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vorel {

// Memory for callers that allocate and free many small blocks, often in
// bursts: free lists of small size classes serve them with a few
// instructions where the general heap takes hundreds (and far more when it
// merges thousands of blocks freed together). Blocks are kept for reuse until
// the pool goes; larger or more strictly aligned requests go to the general
// heap. One thread at a time: the owner serialises the calls.
class SmallBlockPool {
public:
    // The alignment every block gets, and the step between the size classes.
    static constexpr std::size_t granule = 16;

    SmallBlockPool() = default;
    ~SmallBlockPool();
    SmallBlockPool(const SmallBlockPool&) = delete;
    SmallBlockPool& operator=(const SmallBlockPool&) = delete;

    // Null when out of memory; an empty request still gets a block.
    void* allocate(std::size_t size, std::size_t alignment = granule);
    // Keeps the contents up to the smaller of `size` and the capacity; size 0
    // releases and gives null.
    void* reallocate(void* original, std::size_t size, std::size_t alignment = granule);
    // Null is ignored.
    void release(void* memory);
    // The bytes the caller may use at `memory`: its whole size class.
    static std::size_t capacity(const void* memory);

private:
    // In front of every block's memory; keeps the memory 16-byte aligned.
    struct Header {
        std::uint32_t sizeClass;
        std::uint32_t alignment;
        // Heap blocks only: the size asked for.
        std::uint64_t size;
    };
    static_assert(sizeof(Header) == granule);
    static constexpr std::size_t classCount = 64;
    static constexpr std::size_t slabBytes = 256 * 1024;
    static constexpr std::uint32_t heapClass = UINT32_MAX;

    static Header* headerOf(void* memory) { return static_cast<Header*>(memory) - 1; }
    static const Header* headerOf(const void* memory) {
        return static_cast<const Header*>(memory) - 1;
    }
    void* allocateFromClass(std::size_t sizeClass);
    void* carveBlock(std::size_t sizeClass);
    static void* allocateFromHeap(std::size_t size, std::size_t alignment);

    // Freed blocks of each class, linked through their first word.
    std::array<void*, classCount> free_{};
    std::vector<std::unique_ptr<std::byte[]>> slabs_;
    std::byte* cursor_ = nullptr;
    std::byte* slabEnd_ = nullptr;
};

} // namespace Vorel

#pragma once

#include <vulkan/vulkan_core.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vorel {

// Host memory for the frame command pools. A frame records thousands of
// small commands, which the driver allocates one by one and frees all at the
// next reset of the pool; free lists of small size classes serve that
// pattern with a few instructions where the general heap takes hundreds.
// Blocks are kept for reuse until the pool object goes; larger or more
// strictly aligned requests go to the general heap. The driver may call in
// from any thread: a spin lock guards the lists (held for a few
// instructions, and next to never contended; a mutex would cost more than
// the rest of an allocation).
class CommandMemoryPool {
public:
    CommandMemoryPool();
    CommandMemoryPool(const CommandMemoryPool&) = delete;
    CommandMemoryPool& operator=(const CommandMemoryPool&) = delete;

    // Hands this object to the driver; it must outlive every object created
    // with them.
    const VkAllocationCallbacks* callbacks() const { return &callbacks_; }

    // Null when out of memory, like the callbacks it serves.
    void* allocate(std::size_t size, std::size_t alignment);
    void* reallocate(void* original, std::size_t size, std::size_t alignment);
    void release(void* memory);

private:
    // In front of every block's memory; keeps the memory 16-byte aligned.
    struct Header {
        std::uint32_t sizeClass;
        std::uint32_t alignment;
        std::uint64_t size;
    };
    static constexpr std::size_t granule = sizeof(Header);
    static constexpr std::size_t classCount = 64;
    static constexpr std::size_t slabBytes = 256 * 1024;
    static constexpr std::uint32_t heapClass = UINT32_MAX;

    static Header* headerOf(void* memory) { return static_cast<Header*>(memory) - 1; }
    void* allocateFromClass(std::size_t sizeClass);
    void* allocateFromHeap(std::size_t size, std::size_t alignment);

    class SpinLock {
    public:
        explicit SpinLock(std::atomic<bool>& locked);
        ~SpinLock();
        SpinLock(const SpinLock&) = delete;
        SpinLock& operator=(const SpinLock&) = delete;

    private:
        std::atomic<bool>& locked_;
    };

    std::atomic<bool> locked_{false};
    // Freed blocks of each class, linked through their first word.
    std::array<void*, classCount> free_{};
    std::vector<std::unique_ptr<std::byte[]>> slabs_;
    std::byte* cursor_ = nullptr;
    std::byte* slabEnd_ = nullptr;
    VkAllocationCallbacks callbacks_{};
};

} // namespace Vorel

#pragma once

#include "app/SmallBlockPool.h"

#include <vulkan/vulkan_core.h>

#include <atomic>
#include <cstddef>

namespace Vorel {

// Host memory for the frame command pools. A frame records thousands of
// small commands, which the driver allocates one by one and frees all at the
// next reset of the pool: the pattern a small-block pool serves. The driver
// may call in from any thread: a spin lock guards the pool (held for a few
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
    SmallBlockPool blocks_;
    VkAllocationCallbacks callbacks_{};
};

} // namespace Vorel

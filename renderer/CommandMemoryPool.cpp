/*
 * Routes Vulkan's host allocation callbacks into one SmallBlockPool, one caller at a time. The
 * constructor stores this object's address as user data, and the captureless lambdas, which
 * convert to plain function pointers, recover it and call allocate(), reallocate() or release().
 * Each of those holds the spin lock for its whole call.
 */
#include "renderer/CommandMemoryPool.h"

#include <thread>

namespace Vorel {
namespace {

CommandMemoryPool& poolOf(void* userData) {
    return *static_cast<CommandMemoryPool*>(userData);
}

} // namespace

CommandMemoryPool::SpinLock::SpinLock(std::atomic<bool>& locked)
    : locked_(locked) {
    // exchange() returns the old value, so false means this thread now holds the lock. Acquire
    // pairs with the destructor's release, which makes the last holder's changes to the blocks
    // visible.
    while (locked_.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();
}

CommandMemoryPool::SpinLock::~SpinLock() {
    locked_.store(false, std::memory_order_release);
}

CommandMemoryPool::CommandMemoryPool() {
    callbacks_.pUserData = this;
    callbacks_.pfnAllocation = [](void* user, std::size_t size, std::size_t alignment,
                                  VkSystemAllocationScope) {
        return poolOf(user).allocate(size, alignment);
    };
    callbacks_.pfnReallocation = [](void* user, void* original, std::size_t size,
                                    std::size_t alignment, VkSystemAllocationScope) {
        return poolOf(user).reallocate(original, size, alignment);
    };
    callbacks_.pfnFree = [](void* user, void* memory) { poolOf(user).release(memory); };
}

void* CommandMemoryPool::allocate(std::size_t size, std::size_t alignment) {
    const SpinLock lock(locked_);
    return blocks_.allocate(size, alignment);
}

void* CommandMemoryPool::reallocate(void* original, std::size_t size, std::size_t alignment) {
    const SpinLock lock(locked_);
    return blocks_.reallocate(original, size, alignment);
}

void CommandMemoryPool::release(void* memory) {
    const SpinLock lock(locked_);
    blocks_.release(memory);
}

} // namespace Vorel

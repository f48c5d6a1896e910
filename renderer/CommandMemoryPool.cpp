#include "renderer/CommandMemoryPool.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

namespace Vorel {
namespace {

CommandMemoryPool& poolOf(void* userData) {
    return *static_cast<CommandMemoryPool*>(userData);
}

} // namespace

CommandMemoryPool::SpinLock::SpinLock(std::atomic<bool>& locked)
    : locked_(locked) {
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
    // Null means out of memory to the driver, also for an empty request.
    const std::size_t sizeClass = (std::max<std::size_t>(size, 1) - 1) / granule;
    if (alignment > granule || sizeClass >= classCount)
        return allocateFromHeap(size, alignment);
    void* memory = allocateFromClass(sizeClass);
    if (memory)
        headerOf(memory)->size = size;
    return memory;
}

void* CommandMemoryPool::allocateFromClass(std::size_t sizeClass) {
    const SpinLock lock(locked_);
    if (void* memory = free_[sizeClass]) {
        std::memcpy(&free_[sizeClass], memory, sizeof(void*));
        return memory;
    }
    const std::size_t blockBytes = granule + (sizeClass + 1) * granule;
    if (static_cast<std::size_t>(slabEnd_ - cursor_) < blockBytes) {
        auto slab = std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[slabBytes]);
        if (!slab)
            return nullptr;
        cursor_ = slab.get();
        slabEnd_ = cursor_ + slabBytes;
        slabs_.push_back(std::move(slab));
    }
    auto* header = reinterpret_cast<Header*>(cursor_);
    header->sizeClass = static_cast<std::uint32_t>(sizeClass);
    header->alignment = granule;
    cursor_ += blockBytes;
    return header + 1;
}

void* CommandMemoryPool::allocateFromHeap(std::size_t size, std::size_t alignment) {
    // The header sits just before the memory, inside the alignment's room.
    const std::size_t room = std::max(alignment, granule);
    auto* base = static_cast<std::byte*>(
        ::operator new(room + size, std::align_val_t(room), std::nothrow));
    if (!base)
        return nullptr;
    auto* header = reinterpret_cast<Header*>(base + room) - 1;
    header->sizeClass = heapClass;
    header->alignment = static_cast<std::uint32_t>(room);
    header->size = size;
    return header + 1;
}

void* CommandMemoryPool::reallocate(void* original, std::size_t size, std::size_t alignment) {
    if (!original)
        return allocate(size, alignment);
    if (size == 0) {
        release(original);
        return nullptr;
    }
    void* moved = allocate(size, alignment);
    if (!moved)
        return nullptr;
    std::memcpy(moved, original, std::min<std::size_t>(size, headerOf(original)->size));
    release(original);
    return moved;
}

void CommandMemoryPool::release(void* memory) {
    if (!memory)
        return;
    Header* header = headerOf(memory);
    if (header->sizeClass == heapClass) {
        const std::size_t room = header->alignment;
        ::operator delete(reinterpret_cast<std::byte*>(header + 1) - room, std::align_val_t(room));
        return;
    }
    const SpinLock lock(locked_);
    std::memcpy(memory, &free_[header->sizeClass], sizeof(void*));
    free_[header->sizeClass] = memory;
}

} // namespace Vorel

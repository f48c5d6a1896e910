#include "app/SmallBlockPool.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Vorel {

namespace {

std::size_t classBytes(std::size_t sizeClass) {
    return (sizeClass + 1) * SmallBlockPool::granule;
}

} // namespace

// The slabs go with the pool; AddressSanitizer must not keep their freed
// blocks marked as unusable once the memory goes back to the heap.
SmallBlockPool::~SmallBlockPool() {
    for (const auto& slab : slabs_) {
        ASAN_UNPOISON_MEMORY_REGION(slab.get(), slabBytes);
    }
}

void* SmallBlockPool::allocate(std::size_t size, std::size_t alignment) {
    const std::size_t sizeClass = (std::max<std::size_t>(size, 1) - 1) / granule;
    if (alignment > granule || sizeClass >= classCount) {
        return allocateFromHeap(size, alignment);
    }
    return allocateFromClass(sizeClass);
}

// Under AddressSanitizer a block is usable only while it is handed out, so a
// use after release is still caught.
void* SmallBlockPool::allocateFromClass(std::size_t sizeClass) {
    void* memory = free_[sizeClass];
    if (!memory) {
        return carveBlock(sizeClass);
    }
    ASAN_UNPOISON_MEMORY_REGION(memory, classBytes(sizeClass));
    std::memcpy(&free_[sizeClass], memory, sizeof(void*));
    return memory;
}

void* SmallBlockPool::carveBlock(std::size_t sizeClass) {
    const std::size_t blockBytes = granule + classBytes(sizeClass);
    if (static_cast<std::size_t>(slabEnd_ - cursor_) < blockBytes) {
        auto slab = std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[slabBytes]);
        if (!slab) {
            return nullptr;
        }
        cursor_ = slab.get();
        slabEnd_ = cursor_ + slabBytes;
        ASAN_POISON_MEMORY_REGION(cursor_, slabBytes);
        slabs_.push_back(std::move(slab));
    }
    ASAN_UNPOISON_MEMORY_REGION(cursor_, blockBytes);
    auto* header = reinterpret_cast<Header*>(cursor_);
    header->sizeClass = static_cast<std::uint32_t>(sizeClass);
    header->alignment = granule;
    cursor_ += blockBytes;
    return header + 1;
}

void* SmallBlockPool::allocateFromHeap(std::size_t size, std::size_t alignment) {
    // The header sits just before the memory, inside the alignment's room.
    const std::size_t room = std::max(alignment, granule);
    auto* base = static_cast<std::byte*>(
        ::operator new(room + size, std::align_val_t(room), std::nothrow));
    if (!base) {
        return nullptr;
    }
    auto* header = reinterpret_cast<Header*>(base + room) - 1;
    header->sizeClass = heapClass;
    header->alignment = static_cast<std::uint32_t>(room);
    header->size = size;
    return header + 1;
}

void* SmallBlockPool::reallocate(void* original, std::size_t size, std::size_t alignment) {
    if (!original) {
        return allocate(size, alignment);
    }
    if (size == 0) {
        release(original);
        return nullptr;
    }
    // Room left in the block's class: nothing to move.
    const Header* header = headerOf(original);
    if (header->sizeClass != heapClass && size <= classBytes(header->sizeClass) &&
        alignment <= granule) {
        return original;
    }
    void* moved = allocate(size, alignment);
    if (!moved) {
        return nullptr;
    }
    // The caller may have used the whole capacity, not only what it asked for.
    std::memcpy(moved, original, std::min(size, capacity(original)));
    release(original);
    return moved;
}

void SmallBlockPool::release(void* memory) {
    if (!memory) {
        return;
    }
    Header* header = headerOf(memory);
    if (header->sizeClass == heapClass) {
        const std::size_t room = header->alignment;
        ::operator delete(reinterpret_cast<std::byte*>(header + 1) - room, std::align_val_t(room));
        return;
    }
    std::memcpy(memory, &free_[header->sizeClass], sizeof(void*));
    free_[header->sizeClass] = memory;
    ASAN_POISON_MEMORY_REGION(memory, classBytes(header->sizeClass));
}

std::size_t SmallBlockPool::capacity(const void* memory) {
    const Header* header = headerOf(memory);
    return header->sizeClass == heapClass ? header->size : classBytes(header->sizeClass);
}

} // namespace Vorel

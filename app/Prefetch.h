#pragma once

#include <cstddef>
#include <cstdint>

// Asks the memory system for every cache line of a range ahead of its use,
// so that walks over many scattered objects overlap their misses instead of
// waiting for each in turn. Starts at the line the range begins in: objects
// are not line-aligned.
inline void prefetchBytes(const void* begin, std::size_t size) {
    constexpr std::uintptr_t line = 64;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(begin) & ~(line - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(begin) + size;
    for (std::uintptr_t address = first; address < end; address += line) {
        __builtin_prefetch(reinterpret_cast<const void*>(address));
    }
}

template <typename Object>
void prefetchObject(const Object& object) {
    prefetchBytes(&object, sizeof(Object));
}

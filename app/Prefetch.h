#pragma once

#include <cstddef>

// Asks the memory system for every cache line of a range ahead of its use,
// so that walks over many scattered objects overlap their misses instead of
// waiting for each in turn. Objects are not line-aligned: every 64 bytes
// from the start and the last byte reach each line the range touches, in a
// number of steps that depends on the size alone (so that a size known when
// compiling needs no loop).
inline void prefetchBytes(const void* begin, std::size_t size) {
    if (size == 0) {
        return;
    }
    const char* const bytes = static_cast<const char*>(begin);
    for (std::size_t offset = 0; offset < size; offset += 64) {
        __builtin_prefetch(bytes + offset);
    }
    __builtin_prefetch(bytes + size - 1);
}

template <typename Object>
void prefetchObject(const Object& object) {
    prefetchBytes(&object, sizeof(Object));
}

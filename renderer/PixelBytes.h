#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Vorel {

// Leaves the bytes a vector grows by as they were: a decoder writes every
// pixel, so clearing a large buffer first only costs a pass over its memory
// (and, for a file that fails half way, pages it never needed).
template <class T>
class UninitialisedAllocator : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };

    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// RGBA8 pixels whose size is set before a decoder fills them.
using PixelBytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

} // namespace Vorel

#include "tests/support/allocation/CountingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t allocations = 0;
// The allocation number that fails (1 is the next one), 0 for none.
thread_local long failingAllocation = 0;

void* countedAllocation(std::size_t size) noexcept {
    ++allocations;
    if (failingAllocation > 0 && --failingAllocation == 0)
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* allocate(std::size_t size) {
    if (void* memory = countedAllocation(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

} // namespace

namespace TeskTest {

std::size_t allocationsOnThisThread() {
    return allocations;
}

void failAllocation(long number) {
    failingAllocation = number;
}

bool endAllocationFailure() {
    const bool failed = failingAllocation == 0;
    failingAllocation = 0;
    return failed;
}

} // namespace TeskTest

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// Sorting, for one, asks for its buffer without exceptions and frees it
// through the plain delete.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

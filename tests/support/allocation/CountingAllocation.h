#pragma once

#include <cstddef>

// Compiled into an executable, CountingAllocation.cpp replaces the process's
// allocation functions by ones that count, per thread, how often they were
// called. The executable must be one of its own: no other replacement may
// share it.
namespace TeskTest {

// Allocations the calling thread made through operator new so far.
std::size_t allocationsOnThisThread();

} // namespace TeskTest

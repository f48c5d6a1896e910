#pragma once

#include <cstddef>

// Compiled into an executable, CountingAllocation.cpp replaces the process's
// allocation functions by ones that count, per thread, how often they were
// called, and that fail one of them on request. The executable must be one
// of its own: no other replacement may share it.
namespace TeskTest {

// Allocations the calling thread made through operator new so far.
std::size_t allocationsOnThisThread();

// Makes the calling thread's `number`th allocation from now fail (1 is the
// next one); 0 asks for none.
void failAllocation(long number);

// Whether the failure asked for has happened; asks for none from now on.
bool endAllocationFailure();

} // namespace TeskTest

#pragma once

#include <chrono>

// What the benchmarks and soak drivers read of their own process.
namespace TeskBench {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start);
long residentKiB();
// Bytes the allocator has handed out and not had back, over all arenas.
long heapKiB();
// Bytes the allocator holds free without giving them back to the system.
long heapFreeKiB();
long openDescriptors();
long threadCount();

} // namespace TeskBench

#pragma once

#include <functional>
#include <vector>

namespace TeskBench {

// What the process held more after the counted cycles than before them.
struct CycleGrowth {
    long heapKiB = 0;
    long descriptors = 0;
};

// Runs ten cycles to fill the caches that stay for the process, then
// `cycles` counted ones, printing resident memory, heap in use and open
// descriptors at ten points along the way under `title`. Nothing when a
// cycle failed.
bool runCycles(const char* title, int cycles, const std::function<bool()>& cycle,
               CycleGrowth& growth);

double median(std::vector<double> values);

} // namespace TeskBench

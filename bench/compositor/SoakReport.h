#pragma once

#include "bench/compositor/BenchHarness.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TeskBench {

// What a soak driver reads after its cycles: the process's resources, the
// swapchains built and frames presented, and (on the test compositor) the
// registries and objects the client holds on its connection.
struct SoakReading {
    long cycles = 0;
    double seconds = 0.0;
    long residentKiB = 0;
    long heapKiB = 0;
    long descriptors = 0;
    long threads = 0;
    long long registries = -1;
    long long objects = -1;
    std::uint64_t swapchains = 0;
    std::uint64_t frames = 0;
};

// Prints readings as a table, about ten along the way (every 500 cycles in
// runs of 5,000 or more), with the time per cycle since the reading before,
// and at the end the growth per cycle between the middle and the last
// reading (the first cycles fill caches that stay for the process).
// Readings fall on whole periods of a driver that cycles through states
// (scales), which hold different memory.
class SoakReport {
public:
    SoakReport(std::string title, long cycles, long period = 1);
    bool due(long done) const;
    void add(const SoakReading& reading);
    void finish() const;

private:
    std::string title_;
    long step_;
    Clock::time_point last_ = Clock::now();
    std::vector<SoakReading> readings_;
};

} // namespace TeskBench

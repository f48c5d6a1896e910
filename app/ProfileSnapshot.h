#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vorel {

struct ProfileCounterSnapshot {
    std::string thread;
    std::string name;
    uint64_t calls = 0;
    uint64_t totalUs = 0;
    uint64_t maxUs = 0;
    uint64_t lastUs = 0;
};

struct ProfileGaugeSnapshot {
    std::string name;
    uint64_t current = 0;
    uint64_t highWater = 0;
};

// A consistent copy of the profiler's data; durations are in microseconds.
struct ProfileSnapshot {
    bool enabled = false;
    int64_t elapsedUs = 0;
    // By thread in byte order, then by totalUs, largest first.
    std::vector<ProfileCounterSnapshot> counters;
    // By name in byte order.
    std::vector<ProfileGaugeSnapshot> gauges;
};

} // namespace Vorel

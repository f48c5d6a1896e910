#pragma once

#include "app/ProfileSnapshot.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vorel {

// Process-wide time counters and gauges. Off at start; while off, recording
// and gauge updates return after one relaxed flag read.
class Profiler {
public:
    struct Counter {
        uint64_t calls = 0;
        uint64_t totalUs = 0;
        uint64_t maxUs = 0;
        uint64_t lastUs = 0;
    };

    struct Gauge {
        uint64_t current = 0;
        uint64_t highWater = 0;
    };

    static Profiler& instance();

    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    void setEnabled(bool on);
    bool isEnabled() const;

    // Discards all counters and gauges and restarts the elapsed time.
    void reset();
    ProfileSnapshot snapshot() const;

    void record(const std::string& category, const std::string& name, uint64_t us);
    void setGauge(const std::string& name, uint64_t value);

    static std::string counterKey(const std::string& category, const std::string& name);
    // Inverse of counterKey at the first separator; a key without one yields
    // the whole key as both category and name.
    static std::pair<std::string, std::string> splitCounterKey(const std::string& key);
    // Whole microseconds elapsed on the steady clock since start.
    static int64_t microsecondsSince(std::chrono::steady_clock::time_point start);

private:
    Profiler();

    std::vector<ProfileCounterSnapshot> counterSnapshots() const;
    std::vector<ProfileGaugeSnapshot> gaugeSnapshots() const;

    std::atomic<bool> enabled{false};
    mutable std::mutex mutex;
    std::unordered_map<std::string, Counter> counters;
    std::unordered_map<std::string, Gauge> gauges;
    std::chrono::steady_clock::time_point start;
};

} // namespace Vorel

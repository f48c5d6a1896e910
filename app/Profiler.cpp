/*
 * Collects call durations and gauge values under string keys and hands out sorted copies. One
 * mutex guards both maps and the start time, while the enabled flag is atomic and read outside it,
 * so disabled callers do not contend for the lock. Switching off keeps the collected data; reset
 * clears it but leaves the flag alone.
 */
#include "app/Profiler.h"

#include <algorithm>

namespace Vorel {

namespace {

constexpr char keySeparator = '\x1F';

// Equal totals within one thread have no fixed order, since the maps are unordered and the sort is
// not stable.
bool counterComesFirst(const ProfileCounterSnapshot& a, const ProfileCounterSnapshot& b) {
    if (a.thread != b.thread) {
        return a.thread < b.thread;
    }
    return a.totalUs > b.totalUs;
}

} // namespace

Profiler::Profiler()
    : start(std::chrono::steady_clock::now()) {}

Profiler& Profiler::instance() {
    static Profiler profiler;
    return profiler;
}

void Profiler::setEnabled(bool on) {
    // Relaxed is enough because the flag publishes no other data; a record already past its check
    // may still be counted after switching off.
    enabled.store(on, std::memory_order_relaxed);
}

bool Profiler::isEnabled() const {
    return enabled.load(std::memory_order_relaxed);
}

void Profiler::reset() {
    std::lock_guard lock(mutex);
    counters.clear();
    gauges.clear();
    start = std::chrono::steady_clock::now();
}

ProfileSnapshot Profiler::snapshot() const {
    std::lock_guard lock(mutex);
    ProfileSnapshot result;
    result.enabled = isEnabled();
    result.elapsedUs = microsecondsSince(start);
    // Both helpers read the maps without locking and rely on the lock held here; they must not
    // take this non-recursive mutex themselves.
    result.counters = counterSnapshots();
    result.gauges = gaugeSnapshots();
    return result;
}

std::vector<ProfileCounterSnapshot> Profiler::counterSnapshots() const {
    std::vector<ProfileCounterSnapshot> result;
    result.reserve(counters.size());
    for (const auto& [key, counter] : counters) {
        // The category given to record comes out as the snapshot's thread field, which is also the
        // first sort key.
        auto [thread, name] = splitCounterKey(key);
        result.push_back({std::move(thread), std::move(name), counter.calls, counter.totalUs,
                          counter.maxUs, counter.lastUs});
    }
    std::sort(result.begin(), result.end(), counterComesFirst);
    return result;
}

std::vector<ProfileGaugeSnapshot> Profiler::gaugeSnapshots() const {
    std::vector<ProfileGaugeSnapshot> result;
    result.reserve(gauges.size());
    for (const auto& [name, gauge] : gauges) {
        result.push_back({name, gauge.current, gauge.highWater});
    }
    std::sort(result.begin(), result.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return result;
}

void Profiler::record(const std::string& category, const std::string& name, uint64_t us) {
    if (!isEnabled()) {
        return;
    }
    std::lock_guard lock(mutex);
    // The first use of a key creates a zeroed counter.
    Counter& counter = counters[counterKey(category, name)];
    counter.calls += 1;
    counter.totalUs += us;
    counter.maxUs = std::max(counter.maxUs, us);
    counter.lastUs = us;
}

void Profiler::setGauge(const std::string& name, uint64_t value) {
    if (!isEnabled()) {
        return;
    }
    std::lock_guard lock(mutex);
    Gauge& gauge = gauges[name];
    gauge.current = value;
    // Setting 5 and then 3 leaves current at 3 and highWater at 5.
    gauge.highWater = std::max(gauge.highWater, value);
}

std::string Profiler::counterKey(const std::string& category, const std::string& name) {
    std::string key;
    key.reserve(category.size() + 1 + name.size());
    key.append(category).push_back(keySeparator);
    key.append(name);
    return key;
}

std::pair<std::string, std::string> Profiler::splitCounterKey(const std::string& key) {
    // Splitting at the first separator means a name may contain that character, but a category
    // must not.
    const auto separator = key.find(keySeparator);
    if (separator == std::string::npos) {
        return {key, key};
    }
    return {key.substr(0, separator), key.substr(separator + 1)};
}

int64_t Profiler::microsecondsSince(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The division drops the remainder: 1999 nanoseconds count as 1 microsecond.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1000;
}

} // namespace Vorel

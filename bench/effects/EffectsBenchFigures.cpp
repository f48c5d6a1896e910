/*
 * Supplies the effects benchmarks with wall and CPU clocks in milliseconds, a median and the
 * machine's load, without keeping state between calls.
 */
#include "bench/effects/EffectsBenchFigures.h"

#include <time.h>

#include <algorithm>
#include <fstream>

namespace EffectsBench {

namespace {

double clockMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double threadCpuMs() {
    return clockMs(CLOCK_THREAD_CPUTIME_ID);
}

double processCpuMs() {
    return clockMs(CLOCK_PROCESS_CPUTIME_ID);
}

// Sorts its own copy, so the caller's order stays. An even count gives the upper middle value, 3
// for 4, 1, 3, 2; the list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one;
    std::string five;
    std::string fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace EffectsBench

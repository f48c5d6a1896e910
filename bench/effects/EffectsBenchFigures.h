#pragma once

#include <chrono>
#include <string>
#include <vector>

// Clocks and summaries the effects benchmarks share.
namespace EffectsBench {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start);
// CPU time of the calling thread, and of the whole process (lavapipe's
// threads included).
double threadCpuMs();
double processCpuMs();
double median(std::vector<double> values);
// The machine's load averages, as /proc/loadavg gives them.
std::string loadAverage();

} // namespace EffectsBench

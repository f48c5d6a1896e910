/*
 * Prints a soak's readings as they arrive and keeps them for the growth figures at the end. The
 * constructor fixes the step between readings and prints the table head, whose column widths add()
 * must match. A driver asks due() after each cycle, passes its readings to add(), and calls
 * finish() once after the last.
 */
#include "bench/compositor/SoakReport.h"

#include <algorithm>
#include <cstdio>

namespace TeskBench {

namespace {

// Long runs are read this often.
constexpr long longRunStep = 500;

// Rounds the step down to whole periods, but never below one: 1000 cycles with a period of 3 give
// 100 / 3 = 33 periods, a step of 99.
long readingStep(long cycles, long period) {
    const long step = cycles >= 10 * longRunStep ? longRunStep : cycles / 10;
    return std::max(1L, step / period) * period;
}

} // namespace

SoakReport::SoakReport(std::string title, long cycles, long period)
    : title_(std::move(title))
    , step_(readingStep(cycles, period)) {
    std::printf("%s:\n  %8s %8s %9s %10s %9s %6s %8s %11s %8s %11s %8s\n", title_.c_str(),
                "cycles", "seconds", "ms/cycle", "resident", "heap KiB", "fds", "threads",
                "registries", "objects", "swapchains", "frames");
}

bool SoakReport::due(long done) const {
    return done % step_ == 0;
}

void SoakReport::add(const SoakReading& reading) {
    const long cyclesSince = readings_.empty() ? 0 : reading.cycles - readings_.back().cycles;
    // The time is taken before last_ is reset, and the first reading, with none before it, shows
    // 0.
    const double msPerCycle = cyclesSince > 0 ? msSince(last_) / cyclesSince : 0.0;
    last_ = Clock::now();
    readings_.push_back(reading);
    std::printf("  %8ld %8.1f %9.1f %10ld %9ld %6ld %8ld %11lld %8lld %11llu %8llu\n",
                reading.cycles, reading.seconds, msPerCycle, reading.residentKiB, reading.heapKiB,
                reading.descriptors, reading.threads, reading.registries, reading.objects,
                static_cast<unsigned long long>(reading.swapchains),
                static_cast<unsigned long long>(reading.frames));
    // Flushed so that a run that dies later has still shown this line when the output goes to a
    // file or pipe.
    std::fflush(stdout);
}

void SoakReport::finish() const {
    // With two readings the middle one would be the last itself, and the growth would always come
    // out as zero.
    if (readings_.size() < 3) {
        return;
    }
    const SoakReading& middle = readings_[readings_.size() / 2];
    const SoakReading& last = readings_.back();
    const double cycles = static_cast<double>(std::max(1L, last.cycles - middle.cycles));
    const auto perCycle = [cycles](double from, double to) { return (to - from) / cycles; };
    std::printf("  per cycle from cycle %ld to %ld: resident %+.2f KiB, heap %+.2f KiB, fds "
                "%+.3f, threads %+.3f, registries %+.3f, objects %+.3f\n",
                middle.cycles, last.cycles, perCycle(middle.residentKiB, last.residentKiB),
                perCycle(middle.heapKiB, last.heapKiB), perCycle(middle.descriptors, last.descriptors),
                perCycle(middle.threads, last.threads),
                perCycle(static_cast<double>(middle.registries), static_cast<double>(last.registries)),
                perCycle(static_cast<double>(middle.objects), static_cast<double>(last.objects)));
}

} // namespace TeskBench

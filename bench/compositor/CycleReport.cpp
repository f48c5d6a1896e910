/*
 * Repeats a caller's cycle and reports how the process's memory and descriptors move meanwhile.
 * Uncounted warm-up cycles run first, and the baseline is read after them, so what they allocate
 * stays out of the growth handed back.
 */
#include "bench/compositor/CycleReport.h"

#include "bench/compositor/ProcessFigures.h"

#include <algorithm>
#include <cstdio>

namespace TeskBench {

namespace {

constexpr int warmCycles = 10;

} // namespace

bool runCycles(const char* title, int cycles, const std::function<bool()>& cycle,
               CycleGrowth& growth) {
    for (int warm = 0; warm < warmCycles; ++warm) {
        if (!cycle()) {
            std::fprintf(stderr, "%s: a warm-up cycle failed\n", title);
            return false;
        }
    }
    // Ten readings along the way show a trend where two would hide it.
    std::printf("%s, %d cycles:\n", title, cycles);
    std::printf("  %8s %9s %12s %10s %12s\n", "cycles", "seconds", "resident KiB", "heap KiB",
                "descriptors");
    const long heapBefore = heapKiB();
    const long descriptorsBefore = openDescriptors();
    const auto report = [begin = Clock::now()](int done) {
        std::printf("  %8d %9.1f %12ld %10ld %12ld\n", done, msSince(begin) / 1000.0, residentKiB(),
                    heapKiB(), openDescriptors());
        std::fflush(stdout);
    };
    report(0);
    // At least 1, so the modulo below is valid for fewer than ten cycles. With 25 cycles the step
    // is 2: rows at 2, 4 up to 24, then 25.
    const int step = std::max(1, cycles / 10);
    for (int done = 0; done < cycles; ++done) {
        if (!cycle()) {
            std::fprintf(stderr, "%s: cycle %d failed\n", title, done);
            return false;
        }
        if ((done + 1) % step == 0 || done + 1 == cycles) {
            report(done + 1);
        }
    }
    // Reached only on success; a failed run leaves the caller's growth as it was.
    growth = {heapKiB() - heapBefore, openDescriptors() - descriptorsBefore};
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // An even count gives the upper middle value: 1, 2, 3, 4 yields 3.
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace TeskBench

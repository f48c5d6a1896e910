// Window compositor costs on a private headless compositor, drawn by
// lavapipe through the test-platform layer:
// - time from tesk_create_window (a top bar whose UI holds one box) to its
//   first presented frame, for a first window and a second one beside it;
// - the idle cost of the open windows with a static UI: wakes and CPU time
//   of every thread over a span of the loop below (default 10 s);
// - create/destroy cycles of a window (default 1,000): resident memory, heap
//   in use and open descriptors at ten points along the way.
// A small driver rather than a Google Benchmark: windows need the event
// loop. The loop pumps, draws what changed, presents and then waits as the
// engine loop does.
//
//   compositor_bench [runs] [idle seconds] [cycles]

#include "bench/compositor/BenchHarness.h"
#include "bench/compositor/CycleReport.h"
#include "bench/process/ThreadActivity.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using TeskBench::Clock;
using TeskBench::median;
using TeskBench::msSince;
using Harness = TeskBench::BenchHarness;

bool timeFirstFrames(Harness& harness, int runs) {
    std::map<int, std::vector<double>> times;
    for (int run = 0; run < runs; ++run) {
        std::vector<uint32_t> ids;
        for (int window = 0; window < 2; ++window) {
            const auto begin = Clock::now();
            const uint32_t id = harness.openBar();
            if (id == 0 || !harness.showFirstFrame(id)) {
                std::fprintf(stderr, "run %d: window %d showed no frame\n", run, window + 1);
                return false;
            }
            times[window].push_back(msSince(begin));
            ids.push_back(id);
        }
        for (const uint32_t id : ids) {
            tesk_destroy_window(id);
        }
    }
    std::printf("tesk_create_window to first presented frame, median of %d runs:\n", runs);
    std::printf("  first window  %8.2f ms\n  second window %8.2f ms\n", median(times[0]),
                median(times[1]));
    return true;
}

bool measureIdle(Harness& harness, double seconds) {
    const uint32_t first = harness.openBar();
    const uint32_t second = harness.openBar();
    if (!harness.showFirstFrame(first) || !harness.showFirstFrame(second)) {
        std::fprintf(stderr, "idle: the windows showed no frame\n");
        return false;
    }
    std::map<pid_t, ThreadActivity> before;
    for (const ThreadActivity& thread : ThreadActivity::read(getpid())) {
        before[thread.tid] = thread;
    }
    const auto begin = Clock::now();
    while (msSince(begin) < seconds * 1000.0) {
        harness.pass(seconds - msSince(begin) / 1000.0);
    }
    // Threads of one name (a driver's workers, say) are summed.
    std::map<std::string, ThreadActivity> byName;
    std::map<std::string, int> counts;
    for (const ThreadActivity& thread : ThreadActivity::read(getpid())) {
        const ThreadActivity start =
            before.count(thread.tid) ? before[thread.tid] : ThreadActivity{};
        ThreadActivity& sum = byName[thread.name];
        sum.voluntarySwitches += thread.voluntarySwitches - start.voluntarySwitches;
        sum.involuntarySwitches += thread.involuntarySwitches - start.involuntarySwitches;
        sum.cpuNs += thread.cpuNs - start.cpuNs;
        ++counts[thread.name];
    }
    std::printf("idle, two open windows with a static UI, over %.1f s:\n", seconds);
    std::printf("  %-16s %7s %10s %10s %10s\n", "thread", "count", "wakes", "preempted", "cpu ms");
    for (const auto& [name, sum] : byName) {
        std::printf("  %-16s %7d %10llu %10llu %10.2f\n", name.c_str(), counts[name],
                    static_cast<unsigned long long>(sum.voluntarySwitches),
                    static_cast<unsigned long long>(sum.involuntarySwitches),
                    static_cast<double>(sum.cpuNs) / 1e6);
    }
    tesk_destroy_window(first);
    tesk_destroy_window(second);
    return true;
}

bool cycleWindows(Harness& harness, int cycles) {
    TeskBench::CycleGrowth growth;
    return TeskBench::runCycles(
        "tesk_create_window, first frame, tesk_destroy_window", cycles,
        [&harness] {
            const uint32_t id = harness.openBar();
            const bool shown = id != 0 && harness.showFirstFrame(id);
            tesk_destroy_window(id);
            harness.pass(0.0);
            return shown;
        },
        growth);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double idleSeconds = argc > 2 ? std::max(0.1, std::atof(argv[2])) : 10.0;
    const int cycles = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1000;
    Harness harness;
    const bool measured = timeFirstFrames(harness, runs) && measureIdle(harness, idleSeconds) &&
                          cycleWindows(harness, cycles);
    return measured ? 0 : 1;
}

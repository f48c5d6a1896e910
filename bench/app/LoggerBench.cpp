/*
 * Measures appending rows to one logger shared by all benchmark threads, by text length and by
 * thread count. Draining happens inside the timed loop, so its cost is spread over the rows.
 */
#include "app/Logger.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

namespace {

// Drained now and then so that the queue stays small, as the main loop does.
constexpr int rowsBetweenDrains = 4096;

std::atomic<std::uint64_t> wakeCount{0};

Logger& sharedLogger() {
    static Logger logger([] { wakeCount.fetch_add(1, std::memory_order_relaxed); });
    return logger;
}

void BM_Append(benchmark::State& state) {
    auto& logger = sharedLogger();
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    // Counted per thread: each one drains after 4096 rows of its own.
    int sinceDrain = 0;
    for (auto _ : state) {
        logger.writeLog(Logger::Level::Info, text);
        if (++sinceDrain == rowsBetweenDrains) {
            benchmark::DoNotOptimize(logger.drainBuffer());
            sinceDrain = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Append)->Arg(16)->Arg(256);
// Wall time shows contention, which CPU time would hide while threads wait.
BENCHMARK(BM_Append)->Arg(64)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

} // namespace

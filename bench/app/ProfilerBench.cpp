#include "app/ProfileScope.h"
#include "app/Profiler.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using Vorel::Profiler;
using Vorel::ProfileScope;

const std::string benchCategory = "bench:main";
const std::string benchName = "scope";

// The first thread sets the profiler up for the run and the last cleans up;
// every thread then opens and closes scopes on the same counter.
void scopeCost(benchmark::State& state, bool enabled) {
    auto& profiler = Profiler::instance();
    if (state.thread_index() == 0) {
        profiler.reset();
        profiler.setEnabled(enabled);
    }
    for (auto _ : state) {
        ProfileScope scope(benchCategory, benchName);
        benchmark::ClobberMemory();
    }
    if (state.thread_index() == 0) {
        profiler.setEnabled(false);
        profiler.reset();
    }
}

void BM_ProfileScopeDisabled(benchmark::State& state) {
    scopeCost(state, false);
}
void BM_ProfileScopeEnabled(benchmark::State& state) {
    scopeCost(state, true);
}

BENCHMARK(BM_ProfileScopeDisabled)->Threads(1)->Threads(2);
BENCHMARK(BM_ProfileScopeEnabled)->Threads(1)->Threads(2);

} // namespace

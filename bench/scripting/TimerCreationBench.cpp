// Creating timers from a script, on the thread that runs it: the cost per
// timer among many timers, which a schedule kept in order holds flat.

#include "scripting/Scripting.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void BM_TimerCreation(benchmark::State& state) {
    const std::string script = "for (let i = 0; i < " + std::to_string(state.range(0)) +
                               "; i++) setTimeout(() => {}, 1000 + i % 997)";
    // Made and dropped while the clock is paused: only the creation counts.
    std::unique_ptr<Vorel::Scripting> runtime;
    for (auto _ : state) {
        state.PauseTiming();
        runtime.reset();
        runtime = std::make_unique<Vorel::Scripting>();
        runtime->initializeRuntime();
        state.ResumeTiming();
        runtime->context().eval(script, "<bench>", JS_EVAL_TYPE_GLOBAL);
    }
    // The last runtime goes with the function, after the timing loop has stopped the clock.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_TimerCreation)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The way of a promise-returning script call: script thread -> main thread
// (the work) -> script thread (the settling), with a real script thread and a
// main thread that sleeps until the runtime wakes it, as the main loop does.

#include "scripting/Scripting.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

using Vorel::AsyncResult;
using Vorel::Scripting;

// A runtime whose scripts reach `nativeCall()` (a promise of 1, settled by a
// main-thread work) and `done()` (ends the main thread's service).
struct RoundTripRig {
    RoundTripRig() {
        runtime.setMainThreadWakeCallback([this] { wake(); });
        const bool started = runtime.startScriptThread(
            [this](Scripting& owner) {
                installScriptFunctions(owner);
                return true;
            },
            {});
        if (!started) {
            throw std::runtime_error("the script thread did not start");
        }
    }

    void installScriptFunctions(Scripting& owner) {
        const qjs::Value global = owner.context().global();
        global.setProperty(
            "nativeCall", qjs::newFunction(owner.contextHandle(), "nativeCall", [this] {
                return runtime.enqueueAsyncTask([] { return AsyncResult::success(int32_t{1}); });
            }));
        global.setProperty("done", qjs::newFunction(owner.contextHandle(), "done", [this] {
                               finished = true;
                               wake();
                           }));
    }

    void wake() {
        {
            std::lock_guard lock(wakeMutex);
            wakePending = true;
        }
        wakeCondition.notify_one();
    }

    // Runs the code on the script thread and serves the main-thread queue
    // until the code calls done().
    void runUntilDone(const std::string& code) {
        finished = false;
        runtime.enqueueScriptThreadTask(
            [code](Scripting& owner) { owner.context().eval(code, "<bench>"); }, "bench", true);
        while (!finished) {
            {
                std::unique_lock lock(wakeMutex);
                wakeCondition.wait(lock, [this] { return wakePending; });
                wakePending = false;
            }
            runtime.processMainThreadTasks(0, nullptr);
        }
    }

    std::mutex wakeMutex;
    std::condition_variable wakeCondition;
    bool wakePending = false;
    std::atomic<bool> finished{false};
    // Last, so that the script thread stops before the wake state goes.
    Scripting runtime;
};

// One call in flight at a time: each awaited before the next is made.
void BM_PromiseRoundTripIdle(benchmark::State& state) {
    RoundTripRig rig;
    const int64_t calls = state.range(0);
    const std::string code = "(async () => { for (let i = 0; i < " + std::to_string(calls) +
                             "; i++) await nativeCall(); done(); })()";
    for (auto _ : state) {
        rig.runUntilDone(code);
    }
    const auto total = static_cast<double>(state.iterations() * calls);
    state.counters["round_trip"] =
        benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_PromiseRoundTripIdle)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Many calls awaited together.
void BM_PromiseRoundTripAll(benchmark::State& state) {
    RoundTripRig rig;
    const int64_t calls = state.range(0);
    const std::string code = "Promise.all(Array.from({ length: " + std::to_string(calls) +
                             " }, () => nativeCall())).then(() => done())";
    for (auto _ : state) {
        rig.runUntilDone(code);
    }
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_PromiseRoundTripAll)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The script thread's own share of one call, without any thread hand-off:
// creating the promise (with its creation stack) and settling it.
void BM_PromiseCreateAndSettleInPlace(benchmark::State& state) {
    Scripting runtime;
    runtime.initializeRuntime();
    for (auto _ : state) {
        uint64_t id = 0;
        const qjs::Value promise = runtime.createPendingPromise(&id);
        runtime.settlePendingPromise(id, AsyncResult::success(int32_t{1}), {});
    }
}
BENCHMARK(BM_PromiseCreateAndSettleInPlace);

} // namespace

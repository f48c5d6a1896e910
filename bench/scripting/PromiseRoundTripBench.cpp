// The way of a promise-returning script call: script thread -> main thread
// (the work) -> script thread (the settling). The threaded cases use a real
// script thread and a main thread that sleeps until the runtime wakes it, as
// the main loop does; the in-place case runs every step on one thread, which
// leaves the engine's and the bridge's own cost without any thread hand-off.

#include "scripting/Scripting.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

using Vorel::AsyncResult;
using Vorel::Scripting;

// glibc would otherwise hand the script thread's heap back to the system after
// every burst and fault it in again on the next one, and serve the engine's
// growing arrays with fresh mappings; both would dominate the figures.
constexpr int heapTrimThreshold = 256 << 20;
constexpr int heapMmapThreshold = 32 << 20;
[[maybe_unused]] const bool heapSettled = mallopt(M_TRIM_THRESHOLD, heapTrimThreshold) == 1 &&
                                          mallopt(M_MMAP_THRESHOLD, heapMmapThreshold) == 1;

// Scripts reach `nativeCall()`, a promise of 1 settled by a main-thread work,
// and `done()`, which ends the benchmark's wait.
void installScriptFunctions(Scripting& runtime, std::function<void()> done) {
    const qjs::Value global = runtime.context().global();
    global.setProperty(
        "nativeCall", qjs::newFunction(runtime.contextHandle(), "nativeCall", [&runtime] {
            return runtime.enqueueAsyncTask([] { return AsyncResult::success(int32_t{1}); });
        }));
    global.setProperty("done", qjs::newFunction(runtime.contextHandle(), "done", std::move(done)));
}

std::string sequentialCalls(int64_t calls) {
    return "(async () => { for (let i = 0; i < " + std::to_string(calls) +
           "; i++) await nativeCall(); done(); })()";
}

std::string concurrentCalls(int64_t calls) {
    return "Promise.all(Array.from({ length: " + std::to_string(calls) +
           " }, () => nativeCall())).then(() => done())";
}

struct ThreadedRig {
    ThreadedRig() {
        runtime.setMainThreadWakeCallback([this] { wake(); });
        const bool started = runtime.startScriptThread(
            [this](Scripting& owner) {
                installScriptFunctions(owner, [this] {
                    finished = true;
                    wake();
                });
                return true;
            },
            {});
        if (!started) {
            throw std::runtime_error("the script thread did not start");
        }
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

// (a) One call in flight at a time: each awaited before the next is made.
void BM_PromiseRoundTripIdle(benchmark::State& state) {
    ThreadedRig rig;
    const std::string code = sequentialCalls(state.range(0));
    for (auto _ : state) {
        rig.runUntilDone(code);
    }
    const int64_t calls = state.iterations() * state.range(0);
    state.counters["round_trip"] = benchmark::Counter(
        static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(calls);
}
BENCHMARK(BM_PromiseRoundTripIdle)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// (b) Many calls awaited together.
void BM_PromiseRoundTripAll(benchmark::State& state) {
    ThreadedRig rig;
    const std::string code = concurrentCalls(state.range(0));
    for (auto _ : state) {
        rig.runUntilDone(code);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PromiseRoundTripAll)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// (b) again with the calling thread in every role: no thread hand-off at all.
void BM_PromiseRoundTripAllInPlace(benchmark::State& state) {
    Scripting runtime;
    runtime.initializeRuntime();
    bool finished = false;
    installScriptFunctions(runtime, [&finished] { finished = true; });
    const std::string code = concurrentCalls(state.range(0));
    for (auto _ : state) {
        finished = false;
        runtime.context().eval(code, "<bench>");
        while (!finished) {
            runtime.processMainThreadTasks(0, nullptr);
            runtime.processPromiseCompletions(0);
            runtime.processPendingJobsOnly();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PromiseRoundTripAllInPlace)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

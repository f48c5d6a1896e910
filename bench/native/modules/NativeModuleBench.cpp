// The native module host in-process: importing a small module beside the
// dlopen and dlclose it costs, the engine steps fanned out over ten modules,
// and a submitted run's trip from the process thread to its completion on
// the script thread.
#include "native/NativeModuleHost.h"
#include "native/vorel_plugin.h"
#include "scripting/Scripting.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <quickjs.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int fanOutModules = 10;

// A script context of its own for the host's loads.
class ScriptContext {
public:
    ScriptContext()
        : runtime(JS_NewRuntime()),
          context(JS_NewContext(runtime)) {}
    ~ScriptContext() {
        JS_FreeContext(context);
        JS_FreeRuntime(runtime);
    }
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    JSContext* ctx() const { return context; }

private:
    JSRuntime* runtime;
    JSContext* context;
};

std::string testModulePath(const char* name) {
    return std::string(TESK_TEST_PLUGIN_DIR) + "/libvr-" + name + ".so";
}

// What the host's import adds to this is its own cost.
void BM_DlopenAndClose(benchmark::State& state) {
    const std::string path = testModulePath("nohooks");
    for (auto _ : state) {
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        benchmark::DoNotOptimize(dlsym(library, "vorel_plugin_integrate"));
        dlclose(library);
    }
}
BENCHMARK(BM_DlopenAndClose)->Unit(benchmark::kMicrosecond);

// Found on the search path, integrated, destroyed and closed.
void BM_ImportAndClose(benchmark::State& state) {
    Vorel::Scripting runtime;
    ScriptContext script;
    for (auto _ : state) {
        Vorel::NativeModuleHost host(runtime);
        host.setSearchPaths({TESK_TEST_PLUGIN_DIR});
        benchmark::DoNotOptimize(host.load(script.ctx(), "Module/nohooks"));
        host.destroy();
        host.closeLibraries();
    }
}
BENCHMARK(BM_ImportAndClose)->Unit(benchmark::kMicrosecond);

// Ten modules whose hooks count; items are hook calls.
class FanOut {
public:
    FanOut() {
        host.setSearchPaths({TESK_BENCH_MODULE_DIR});
        for (int index = 0; index < fanOutModules; ++index) {
            const std::string specifier = "Module/fanout" + std::to_string(index);
            loaded += host.load(script.ctx(), specifier.c_str()) ? 1 : 0;
        }
    }
    ~FanOut() {
        host.shutdownEngine();
        host.destroy();
        host.closeLibraries();
    }

    Vorel::Scripting runtime;
    ScriptContext script;
    Vorel::NativeModuleHost host{runtime};
    int loaded = 0;
};

void BM_FanOutEngineSolve(benchmark::State& state) {
    FanOut modules;
    if (modules.loaded != fanOutModules) {
        state.SkipWithError("the fan-out modules did not load");
        return;
    }
    for (auto _ : state) {
        modules.host.engineSolve();
    }
    state.SetItemsProcessed(state.iterations() * fanOutModules);
}
BENCHMARK(BM_FanOutEngineSolve);

void BM_FanOutRenderBegin(benchmark::State& state) {
    FanOut modules;
    if (modules.loaded != fanOutModules) {
        state.SkipWithError("the fan-out modules did not load");
        return;
    }
    double time = 0.0;
    for (auto _ : state) {
        modules.host.renderBegin(1, time, 0.0);
        time += 1.0 / 60.0;
    }
    state.SetItemsProcessed(state.iterations() * fanOutModules);
}
BENCHMARK(BM_FanOutRenderBegin);

// One submission's run and completion times.
struct Trip {
    Clock::time_point ran;
    Clock::time_point completed;
    std::atomic<bool> done{false};
};

void noteRun(void* user) {
    static_cast<Trip*>(user)->ran = Clock::now();
}

void noteCompletion(void* user) {
    auto* trip = static_cast<Trip*>(user);
    trip->completed = Clock::now();
    trip->done.store(true, std::memory_order_release);
    trip->done.notify_one();
}

// This thread plays the process thread and drains its queue; the script
// thread completes. Iteration time is from run to complete; p50 and p99
// are of those.
void BM_SubmitRunToComplete(benchmark::State& state) {
    Vorel::Scripting runtime;
    runtime.setNativeModulesFactory(Vorel::NativeModuleHost::factory());
    const VorelRenderCapability provider{};
    if (!runtime.startScriptThread(
            [&provider](Vorel::Scripting& owner) {
                owner.nativeModules().setCapability("vorel.render", 2, &provider);
                return true;
            },
            {})) {
        state.SkipWithError("the script thread did not start");
        return;
    }
    const VorelPluginHostApi& api =
        dynamic_cast<Vorel::NativeModuleHost&>(runtime.nativeModules()).openModuleApi("bench");
    const auto* render =
        static_cast<const VorelRenderCapability*>(api.getCapability(api.ctx, "vorel.render", 2));
    std::vector<double> micros;
    for (auto _ : state) {
        Trip trip;
        render->submit(render->ctx, noteRun, noteCompletion, noteCompletion, &trip);
        while (runtime.processProcessThreadTasks(0, nullptr) == 0) {
        }
        // Blocks as the main loop would, leaving the core to the script thread.
        trip.done.wait(false, std::memory_order_acquire);
        const double taken =
            std::chrono::duration<double, std::micro>(trip.completed - trip.ran).count();
        micros.push_back(taken);
        state.SetIterationTime(taken / 1e6);
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    runtime.stopScriptThread();
    runtime.nativeModules().shutdownEngine();
    runtime.clearState();
}
BENCHMARK(BM_SubmitRunToComplete)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

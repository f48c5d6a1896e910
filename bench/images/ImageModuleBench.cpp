// What "Tesk/Image" adds to an image operation on its way through the script
// runtime, with every step on the calling thread (no thread hand-off):
// - calls whose task finds no window, beside bare calls that queue an empty
//   work: the difference is the module's reading, checking and copying;
// - the encoded bytes of a 1920 x 1080 PNG turned into the plain Array the
//   promise settles with, for flat interface content and for noise, with the
//   engine memory the Array holds.
#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "images/ImageEncoder.h"
#include "images/ImageModule.h"
#include "images/PixelView.h"
#include "scripting/Scripting.h"
#include "scripting/qjs/Context.h"
#include "scripting/qjs/Function.h"
#include "ui/UiRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Vorel::AsyncResult;
using Vorel::Scripting;

// Runs tasks, promise completions and script jobs on the caller's thread, so a round trip holds no
// wait for another thread.
struct InPlaceRig {
    InPlaceRig() {
        runtime.initializeRuntime();
        Module::Image(runtime, compositor, assets, registry);
        // Publishes the module as a global, because the code strings run later name Image without
        // an import.
        runtime.context().eval("import * as Image from 'Tesk/Image'; globalThis.Image = Image;",
                               "<bench>", JS_EVAL_TYPE_MODULE);
        const qjs::Value global = runtime.context().global();
        // Accepts the same two arguments as the Image calls but ignores them and queues an empty
        // task, which leaves the cost of the queue and the promise alone.
        global.setProperty("bareCall",
                           qjs::newFunction(runtime.contextHandle(), "bareCall",
                                            [this](std::uint32_t, qjs::Value) {
                                                return runtime.enqueueAsyncTask(
                                                    [] { return AsyncResult::success(); });
                                            }));
        global.setProperty("done", qjs::newFunction(runtime.contextHandle(), "done",
                                                    [this] { finished = true; }));
    }

    // The code has to lead to a done() call, since nothing else ends the loop. The flag is cleared
    // before the eval, so a done() from an earlier round cannot end this one.
    void runUntilDone(const std::string& code) {
        finished = false;
        runtime.context().eval(code, "<bench>");
        while (!finished) {
            // The order follows a call's way back: its task runs, the completion settles the
            // promise, and the pending jobs run the then() callbacks, the last of which calls
            // done().
            runtime.processMainThreadTasks(0, nullptr);
            runtime.processPromiseCompletions(0);
            runtime.processPendingJobsOnly();
        }
    }

    Vorel::Assets assets;
    Tesk::Compositor compositor{assets};
    Vorel::UiRegistry registry;
    bool finished = false;
    // Declared last and so destroyed first, while the objects handed to Module::Image and the flag
    // that done() writes still exist.
    Scripting runtime;
};

// Starts all calls in one go and calls done() after the last has settled. allSettled also waits
// for rejected promises, where Promise.all would reject at the first and skip done().
std::string allSettled(const std::string& call, std::int64_t calls) {
    return "Promise.allSettled(Array.from({length: " + std::to_string(calls) + "}, () => " + call +
           ")).then(() => done())";
}

void runCalls(benchmark::State& state, const std::string& call) {
    InPlaceRig rig;
    const std::string code = allSettled(call, state.range(0));
    for (auto _ : state) {
        rig.runUntilDone(code);
    }
    // The inverted rate gives seconds per call: 3 iterations of 10000 calls in 0.6 s are 50000
    // calls a second, shown as 20 microseconds.
    const auto calls = static_cast<double>(state.iterations() * state.range(0));
    state.counters["per_call"] =
        benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareCallRoundTrip(benchmark::State& state) {
    runCalls(state, "bareCall(4, {src: '/ram/a', algorithm: 'dhash'})");
}
BENCHMARK(BM_BareCallRoundTrip)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PerceptualHashCallRoundTrip(benchmark::State& state) {
    runCalls(state, "Image.perceptualHash(4, {src: '/ram/a', algorithm: 'dhash'})");
}
BENCHMARK(BM_PerceptualHashCallRoundTrip)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GradientCallRoundTrip(benchmark::State& state) {
    runCalls(state, "Image.gradient(4, {type: 'radial', width: 64, height: 64, stops: "
                    "[{at: 0, colour: [1, 0, 0, 1]}, {at: 1, colour: [0, 0, 1, 1]}]})");
}
BENCHMARK(BM_GradientCallRoundTrip)->Arg(10000)->Unit(benchmark::kMillisecond);

constexpr int width = 1920;
constexpr int height = 1080;

// Flat panels and bars on a plain background, as interface screenshots are.
std::vector<std::uint8_t> interfacePixels() {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool bar = y < 40;
            const bool panel = x > 200 && x < 900 && y > 120 && y < 700;
            // From y = 140 on, the first 18 of every 32 rows are light, as in 140 to 157 and 172
            // to 189, like lines of text.
            const bool line = panel && (y - 140) % 32 < 18 && x > 220 && x < 800;
            // A line lies within the panel, so it has to be tested before the panel or it would
            // take the panel's colour.
            p[0] = bar ? 30 : line ? 230 : panel ? 60 : 20;
            p[1] = bar ? 30 : line ? 230 : panel ? 64 : 24;
            p[2] = bar ? 36 : line ? 230 : panel ? 72 : 40;
            p[3] = 255;
        }
    }
    return pixels;
}

std::vector<std::uint8_t> noisePixels() {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    // The fixed seed gives the same pixels, and so the same input to the encoder, on every run.
    std::mt19937 random(7);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Every fourth byte is alpha and stays opaque; the others keep the low 8 bits of a random
        // number.
        pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random());
    }
    return pixels;
}

// Encodes the image once, before the loop, so the time of PNG compression stays out of the
// figures.
void convertEncoded(benchmark::State& state, const std::vector<std::uint8_t>& pixels) {
    Scripting runtime;
    runtime.initializeRuntime();
    const Vorel::PixelView view{pixels.data(), width, height};
    const std::vector<std::uint8_t> bytes = *Vorel::encodeImage(view, "png", 90);
    const AsyncResult result = AsyncResult::success(bytes);
    JSRuntime* engine = JS_GetRuntime(runtime.contextHandle());
    JSMemoryUsage before{};
    JSMemoryUsage holding{};
    for (auto _ : state) {
        // Read anew in each round, after the previous round's array has gone out of scope, so that
        // the difference covers a single array.
        JS_ComputeMemoryUsage(engine, &before);
        qjs::Value array = runtime.asyncValueToJs(result);
        // Computing the memory usage walks the engine's heap, which now includes the new array, so
        // this reading is kept out of the time.
        state.PauseTiming();
        JS_ComputeMemoryUsage(engine, &holding);
        state.ResumeTiming();
        benchmark::DoNotOptimize(array.get());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes.size());
    // Both readings come from the last round.
    state.counters["array_memory"] = static_cast<double>(holding.malloc_size - before.malloc_size);
    // Throughput counts encoded PNG bytes, not pixels or the memory of the array.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_EncodedInterfaceToArray(benchmark::State& state) {
    convertEncoded(state, interfacePixels());
}
BENCHMARK(BM_EncodedInterfaceToArray)->Unit(benchmark::kMillisecond);

// Random colours barely compress, so the array is far longer here than for the flat panels.
void BM_EncodedNoiseToArray(benchmark::State& state) {
    convertEncoded(state, noisePixels());
}
BENCHMARK(BM_EncodedNoiseToArray)->Unit(benchmark::kMillisecond);

} // namespace

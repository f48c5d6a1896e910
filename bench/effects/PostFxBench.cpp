// Post-processing of a 1920x1080 window on lavapipe: the time to the first
// presented frame without and with a chain of two passes (alternating runs),
// the cost of an unchanged frame with the chain, and of a parameter change;
// then frames of 200 boxes and text on the direct path and through 1 and 3
// passes, in alternating runs: the CPU time of recording one frame, of the
// whole frame, and the time lavapipe's own threads spent executing it (its
// "GPU" time); and the Vulkan objects created meanwhile, counted through
// the test-platform layer: an unchanged frame and a parameter change must
// create none. A small driver rather than a Google Benchmark: each run
// needs its own compositor window. Runs on a private headless compositor
// through the test-platform layer; no validation layer. Run it pinned
// (taskset -c ...): the machine's load is printed first.
//
//   effects_bench [runs]

#include "bench/effects/BoxFrameBench.h"
#include "bench/effects/EffectsBenchFigures.h"
#include "bench/effects/PostFxBenchWindow.h"
#include "effects/EffectBackends.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/wayland/HeadlessCompositor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using EffectsBench::BoxFrameBench;
using EffectsBench::BoxFrameRun;
using EffectsBench::Clock;
using EffectsBench::median;
using EffectsBench::msSince;
using EffectsBench::PostFxBenchWindow;
using EffectsBench::threadCpuMs;

constexpr int steadyFrames = 100;
constexpr int boxFramesPerRun = 40;
constexpr int paramChanges = 10000;
// The goal for recording through 3 passes, above the direct path.
constexpr double recordingGoalMs = 0.2;

std::vector<std::uint8_t> shaderFile(const std::string& name) {
    std::ifstream file(std::string(TESK_EFFECT_SHADER_DIR) + "/" + name, std::ios::binary);
    if (!file)
        throw std::runtime_error("effect shader not built: " + name);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// An inverting pass, then one that writes its first parameter.
Vorel::PostFxConfig twoPassChain() {
    Vorel::PostFxConfig config{true, {}};
    for (const char* name : {"invert", "slot0"}) {
        Vorel::PostFxPass pass;
        pass.id = name;
        pass.vert = "/fx/fullscreen.vert.spv";
        pass.frag = std::string("/fx/") + name + ".frag.spv";
        config.passes.push_back(pass);
    }
    config.passes[1].params["colour"] = glm::vec4(1, 0, 0, 1);
    return config;
}

Vorel::PostFxConfig chainOrNone(bool withChain) {
    return withChain ? twoPassChain() : Vorel::PostFxConfig{};
}

// The time to a first frame, and the Vulkan objects created on the way.
struct FirstFrame {
    double ms = 0;
    std::uint64_t created = 0;
};

FirstFrame firstFrame(TeskTest::MemoryAssets& store, bool withChain) {
    const std::uint64_t createdBefore = TeskTest::VulkanLayerEnvironment::creationCalls();
    const PostFxBenchWindow bench(store, chainOrNone(withChain));
    return {bench.firstFrameMs(),
            TeskTest::VulkanLayerEnvironment::creationCalls() - createdBefore};
}

void reportFirstFrames(TeskTest::MemoryAssets& store, int runs) {
    std::vector<double> plain;
    std::vector<double> chain;
    FirstFrame lastPlain;
    FirstFrame lastChain;
    for (int run = 0; run < runs; ++run) {
        lastPlain = firstFrame(store, false);
        lastChain = firstFrame(store, true);
        plain.push_back(lastPlain.ms);
        chain.push_back(lastChain.ms);
    }
    std::printf("first presented frame, median of %d alternating runs: %.1f ms plain, "
                "%.1f ms with a 2-pass chain (Vulkan objects created: %llu and %llu)\n",
                runs, median(plain), median(chain),
                static_cast<unsigned long long>(lastPlain.created),
                static_cast<unsigned long long>(lastChain.created));
}

void reportUnchangedFrames(PostFxBenchWindow& bench, const char* kind) {
    std::vector<double> cpu;
    std::vector<double> wall;
    const std::uint64_t createdBefore = TeskTest::VulkanLayerEnvironment::creationCalls();
    for (int frame = 0; frame < steadyFrames; ++frame) {
        const double cpuStart = threadCpuMs();
        const auto wallStart = Clock::now();
        bench.present();
        cpu.push_back(threadCpuMs() - cpuStart);
        wall.push_back(msSince(wallStart));
    }
    const std::uint64_t created =
        TeskTest::VulkanLayerEnvironment::creationCalls() - createdBefore;
    std::printf("unchanged frame %s, median of %d: %.3f ms CPU, %.3f ms wall; "
                "Vulkan objects created: %llu\n",
                kind, steadyFrames, median(cpu), median(wall),
                static_cast<unsigned long long>(created));
}

void reportParamChanges(PostFxBenchWindow& bench) {
    Vorel::VulkanPostFxBackend& postFx = bench.postFx();
    const auto slots =
        static_cast<std::uint32_t>(bench.renderer().frame_backend->commandBuffers.size());
    const std::uint64_t createdBefore = TeskTest::VulkanLayerEnvironment::creationCalls();
    const double cpuStart = threadCpuMs();
    for (int change = 0; change < paramChanges; ++change) {
        bench.renderer().set_post_fx_param("slot0", "colour",
                                           glm::vec4(static_cast<float>(change), 0, 0, 1));
        // Each frame slot's block is written before that slot is next drawn.
        for (std::uint32_t slot = 0; slot < slots; ++slot)
            postFx.updateUBO(1, slot);
    }
    const double usPerChange = (threadCpuMs() - cpuStart) * 1e3 / paramChanges;
    bench.present();
    const std::uint64_t created =
        TeskTest::VulkanLayerEnvironment::creationCalls() - createdBefore;
    std::printf("parameter change (set, then %u frame slots' blocks written): %.3f us CPU; "
                "Vulkan objects created over %d changes and a frame: %llu\n",
                slots, usPerChange, paramChanges, static_cast<unsigned long long>(created));
}

// The median over runs of each run's median.
double medianOf(const std::vector<BoxFrameRun>& runs, double BoxFrameRun::*figure) {
    std::vector<double> values;
    for (const BoxFrameRun& run : runs)
        values.push_back(run.*figure);
    return median(values);
}

// The direct path and 1 and 3 passes, each on a window of its own, take
// turns run after run, so that a change of the machine's load falls on all.
void reportBoxFrames(TeskTest::MemoryAssets& store, int runs) {
    std::vector<std::unique_ptr<BoxFrameBench>> benches;
    for (const int passes : {0, 1, 3})
        benches.push_back(std::make_unique<BoxFrameBench>(store, passes));
    std::vector<std::vector<BoxFrameRun>> figures(benches.size());
    for (int run = 0; run < runs; ++run)
        for (std::size_t i = 0; i < benches.size(); ++i)
            figures[i].push_back(benches[i]->run(boxFramesPerRun));
    std::printf("200 boxes and text, medians of %d alternating runs of %d frames:\n", runs,
                boxFramesPerRun);
    for (std::size_t i = 0; i < benches.size(); ++i) {
        std::uint64_t created = 0;
        for (const BoxFrameRun& run : figures[i])
            created += run.created;
        std::printf("  %d passes: recording %.3f ms CPU, whole frame %.3f ms CPU, lavapipe "
                    "execution %.3f ms CPU; Vulkan objects created: %llu\n",
                    benches[i]->passes(), medianOf(figures[i], &BoxFrameRun::recordingMs),
                    medianOf(figures[i], &BoxFrameRun::frameMs),
                    medianOf(figures[i], &BoxFrameRun::executedMs),
                    static_cast<unsigned long long>(created));
    }
    const double above = medianOf(figures.back(), &BoxFrameRun::recordingMs) -
                         medianOf(figures.front(), &BoxFrameRun::recordingMs);
    std::printf("  recording through 3 passes above the direct path: %.3f ms (goal: at most "
                "%.1f ms)\n",
                above, recordingGoalMs);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("load average: %s\n", EffectsBench::loadAverage().c_str());
    TeskTest::HeadlessCompositor compositor;
    compositor.exportEnvironment();
    const TeskTest::VulkanLayerEnvironment layer;
    Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
    TeskTest::MemoryAssets store;
    for (const char* name : {"fullscreen.vert.spv", "invert.frag.spv", "slot0.frag.spv"})
        store.files[std::string("/fx/") + name] = shaderFile(name);
    try {
        // Loads the layer and the driver and warms their caches.
        PostFxBenchWindow(store, twoPassChain());
        reportFirstFrames(store, runs);
        {
            PostFxBenchWindow plain(store, Vorel::PostFxConfig{});
            reportUnchangedFrames(plain, "plain");
        }
        {
            PostFxBenchWindow chain(store, twoPassChain());
            reportUnchangedFrames(chain, "with the chain");
            reportParamChanges(chain);
        }
        reportBoxFrames(store, runs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "effects_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}

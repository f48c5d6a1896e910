// Post-processing of a 1920x1080 window on lavapipe: the time to the first
// presented frame without and with a chain of two passes (alternating runs),
// the cost of an unchanged frame with the chain, and of a parameter change;
// and the Vulkan objects created meanwhile, counted through the
// test-platform layer: an unchanged frame and a parameter change must create
// none. Frames are still drawn on the renderer's direct path, so the frame
// figures are the preparation's cost on top of a plain frame. A small driver
// rather than a Google Benchmark: each run needs its own compositor window.
// Runs on a private headless compositor through the test-platform layer; no
// validation layer.
//
//   effects_bench [runs]

#include "effects/EffectBackends.h"
#include "effects/VulkanPostFxBackend.h"
#include "renderer/VulkanRenderer.h"
#include "tests/renderer/gpu/MemoryAssets.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/vulkan/VulkanTestSurface.h"
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestToplevel.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int steadyFrames = 100;
constexpr int paramChanges = 10000;
constexpr std::uint64_t waitNs = 5'000'000'000;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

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

bool presentFrame(Vorel::VulkanRenderer& renderer) {
    const Vorel::RendererResult result = renderer.render();
    return result.ok() && result.stage == Vorel::RendererStage::Presentation;
}

// A renderer on its own window, brought up to its first presented frame.
class BenchRenderer {
public:
    BenchRenderer(TeskTest::MemoryAssets& store, bool withChain)
        : window_("effects-bench") {
        const auto begin = Clock::now();
        instance_ = Vorel::VulkanRenderer::create_default_instance({"VK_KHR_wayland_surface"});
        if (!instance_)
            throw std::runtime_error("no Vulkan instance");
        const VkSurfaceKHR surface =
            TeskTest::VulkanTestSurface(instance_, window_.display(), window_.surface()).release();
        renderer_ = std::make_unique<Vorel::VulkanRenderer>();
        renderer_->assets = &store.assets;
        if (withChain)
            renderer_->set_post_fx_config(twoPassChain());
        if (!renderer_->initialize(instance_, surface, {}, width, height, 0, VK_NULL_HANDLE,
                                   nullptr)
                 .ok() ||
            !presentFrame(*renderer_) ||
            renderer_->window_backend->waitForLastPresent(waitNs) != VK_SUCCESS)
            throw std::runtime_error("no first frame");
        firstFrameMs_ = msSince(begin);
    }
    ~BenchRenderer() {
        renderer_.reset();
        vkDestroyInstance(instance_, nullptr);
    }

    Vorel::VulkanRenderer& renderer() { return *renderer_; }
    Vorel::VulkanPostFxBackend& postFx() {
        return dynamic_cast<Vorel::VulkanPostFxBackend&>(*renderer_->post_fx_backend);
    }
    double firstFrameMs() const { return firstFrameMs_; }

private:
    TeskTest::TestToplevel window_;
    VkInstance instance_ = VK_NULL_HANDLE;
    std::unique_ptr<Vorel::VulkanRenderer> renderer_;
    double firstFrameMs_ = 0;
};

// The time to a first frame, and the Vulkan objects created on the way.
struct FirstFrame {
    double ms = 0;
    std::uint64_t created = 0;
};

FirstFrame firstFrame(TeskTest::MemoryAssets& store, bool withChain) {
    const std::uint64_t createdBefore = TeskTest::VulkanLayerEnvironment::creationCalls();
    const BenchRenderer bench(store, withChain);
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

void reportUnchangedFrames(BenchRenderer& bench, const char* kind) {
    std::vector<double> cpu;
    std::vector<double> wall;
    const std::uint64_t createdBefore = TeskTest::VulkanLayerEnvironment::creationCalls();
    for (int frame = 0; frame < steadyFrames; ++frame) {
        const double cpuStart = threadCpuMs();
        const auto wallStart = Clock::now();
        if (!presentFrame(bench.renderer()))
            throw std::runtime_error("frame failed");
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

void reportParamChanges(BenchRenderer& bench) {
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
    if (!presentFrame(bench.renderer()))
        throw std::runtime_error("frame failed");
    const std::uint64_t created =
        TeskTest::VulkanLayerEnvironment::creationCalls() - createdBefore;
    std::printf("parameter change (set, then %u frame slots' blocks written): %.3f us CPU; "
                "Vulkan objects created over %d changes and a frame: %llu\n",
                slots, usPerChange, paramChanges, static_cast<unsigned long long>(created));
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TeskTest::HeadlessCompositor compositor;
    compositor.exportEnvironment();
    const TeskTest::VulkanLayerEnvironment layer;
    Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
    TeskTest::MemoryAssets store;
    for (const char* name : {"fullscreen.vert.spv", "invert.frag.spv", "slot0.frag.spv"})
        store.files[std::string("/fx/") + name] = shaderFile(name);
    try {
        // Loads the layer and the driver and warms their caches.
        BenchRenderer(store, true);
        reportFirstFrames(store, runs);
        {
            BenchRenderer plain(store, false);
            reportUnchangedFrames(plain, "plain");
        }
        BenchRenderer chain(store, true);
        reportUnchangedFrames(chain, "with the chain");
        reportParamChanges(chain);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "effects_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}

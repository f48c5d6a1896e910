// GPU particles of a 1920x1080 window on lavapipe: frames with no emitter,
// with 1,000, 10,000 and 65,536 live particles, and with 100 emitters
// bursting every frame. Per frame: the CPU time of the frame on the calling
// thread, the time lavapipe's own threads spent executing it (its "GPU"
// time), the wall time, and the heap allocations made by the particle path
// (submissions and the whole frame; the frame's other work allocates the
// same with or without particles). Then the step's chain alone, run on its
// own and waited for, with no particle (the idle chain) and a full pool;
// and how long a window keeps asking for frames after its emitter stops. A
// small driver rather than a Google Benchmark: it needs its own compositor
// window. Runs on a private headless compositor through the test-platform
// layer; no validation layer.
//
//   particle_simulation_bench [frames]

#include "bench/effects/EffectsBenchFigures.h"
#include "effects/EffectBackends.h"
#include "effects/GpuParticleEmitter.h"
#include "effects/ParticleBackend.h"
#include "renderer/OneShotCommands.h"
#include "renderer/VulkanRenderer.h"
#include "tests/renderer/gpu/MemoryAssets.h"
#include "tests/support/allocation/CountingAllocation.h"
#include "tests/support/images/PngBytes.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/vulkan/VulkanTestSurface.h"
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestToplevel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using EffectsBench::Clock;
using EffectsBench::median;
using EffectsBench::msSince;
using EffectsBench::processCpuMs;
using EffectsBench::threadCpuMs;
using Vorel::GpuParticleEmitter;
using Vorel::ParticleChannel;

constexpr int width = 1920;
constexpr int height = 1080;
constexpr std::uint64_t waitNs = 5'000'000'000;
constexpr double frameSeconds = 1.0 / 60.0;

// Still particles over the whole window, living long enough to stay.
std::unique_ptr<GpuParticleEmitter> emitter(float lifetime) {
    auto made = std::make_unique<GpuParticleEmitter>(ParticleChannel::Overlay);
    Vorel::ParticleEmitterConfig config;
    config.channel = ParticleChannel::Overlay;
    config.lifetime = {lifetime, lifetime};
    config.startSize = config.endSize = {4.0f, 4.0f};
    config.startColourMin = config.startColourMax = {1, 0.5f, 0, 1};
    config.endColourMin = config.endColourMax = {1, 0.5f, 0, 0};
    config.shape.type = static_cast<std::uint32_t>(Vorel::ParticleShapeType::Box);
    config.shape.offset = {width / 2.0f, height / 2.0f};
    config.shape.size = {static_cast<float>(width), static_cast<float>(height)};
    made->setConfig(config);
    return made;
}

// A renderer on its own window, brought up; nothing presented yet.
class BenchRenderer {
public:
    explicit BenchRenderer(TeskTest::MemoryAssets& store)
        : window_("particles-bench") {
        instance_ = Vorel::VulkanRenderer::create_default_instance({"VK_KHR_wayland_surface"});
        if (!instance_)
            throw std::runtime_error("no Vulkan instance");
        const VkSurfaceKHR surface =
            TeskTest::VulkanTestSurface(instance_, window_.display(), window_.surface()).release();
        renderer_ = std::make_unique<Vorel::VulkanRenderer>();
        renderer_->assets = &store.assets;
        if (!renderer_
                 ->initialize(instance_, surface, {}, width, height, 0, VK_NULL_HANDLE, nullptr)
                 .ok())
            throw std::runtime_error("no renderer");
    }
    ~BenchRenderer() {
        renderer_.reset();
        vkDestroyInstance(instance_, nullptr);
    }

    Vorel::VulkanRenderer& renderer() { return *renderer_; }
    Vorel::ParticleBackend& particles() {
        return dynamic_cast<Vorel::ParticleBackend&>(*renderer_->particle_backend);
    }

    // One frame at the next time step, the emitters submitted as the UI
    // would; throws unless presented.
    void frame(const std::vector<std::unique_ptr<GpuParticleEmitter>>& emitters) {
        time_ += frameSeconds;
        renderer_->setFrameTime(time_);
        for (const auto& each : emitters)
            renderer_->submitParticleEmitter(each->snapshot(glm::mat4(1.0f)));
        const Vorel::RendererResult result = renderer_->render();
        if (!result.ok() || result.stage != Vorel::RendererStage::Presentation)
            throw std::runtime_error("frame failed: " + result.message);
    }
    // Waits until the GPU has run everything submitted.
    void finish() {
        Vorel::VulkanFrameBackend& frames = *renderer_->frame_backend;
        if (frames.wait(renderer_->window_backend->device, frames.lastSubmittedSerial, waitNs) !=
            VK_SUCCESS)
            throw std::runtime_error("frame not finished");
    }
    double time() const { return time_; }

private:
    TeskTest::TestToplevel window_;
    VkInstance instance_ = VK_NULL_HANDLE;
    std::unique_ptr<Vorel::VulkanRenderer> renderer_;
    double time_ = 100.0;
};

struct FrameFigures {
    double cpu = 0;
    double executed = 0;
    double wall = 0;
    double allocations = 0;
};

// Medians over `count` frames; `between` runs before each (not measured).
FrameFigures measureFrames(BenchRenderer& bench,
                           const std::vector<std::unique_ptr<GpuParticleEmitter>>& emitters,
                           int count, const std::function<void()>& between = {}) {
    std::vector<double> cpu;
    std::vector<double> executed;
    std::vector<double> wall;
    std::vector<double> allocated;
    for (int frame = 0; frame < count; ++frame) {
        if (between)
            between();
        const std::size_t allocationsBefore = TeskTest::allocationsOnThisThread();
        const double processStart = processCpuMs();
        const double threadStart = threadCpuMs();
        const auto wallStart = Clock::now();
        bench.frame(emitters);
        const double ownCpu = threadCpuMs() - threadStart;
        allocated.push_back(
            static_cast<double>(TeskTest::allocationsOnThisThread() - allocationsBefore));
        bench.finish();
        wall.push_back(msSince(wallStart));
        executed.push_back(processCpuMs() - processStart - (threadCpuMs() - threadStart));
        cpu.push_back(ownCpu);
    }
    return {median(cpu), median(executed), median(wall), median(allocated)};
}

void print(const char* what, const FrameFigures& figures, int frames) {
    std::printf("%-34s median of %d frames: %.3f ms CPU, lavapipe %.3f ms CPU, %.3f ms wall, "
                "%.0f allocations\n",
                what, frames, figures.cpu, figures.executed, figures.wall, figures.allocations);
}

// Live particles of one emitter, burst once and kept alive.
void reportLiveParticles(TeskTest::MemoryAssets& store, std::uint32_t count, int frames) {
    BenchRenderer bench(store);
    std::vector<std::unique_ptr<GpuParticleEmitter>> emitters;
    emitters.push_back(emitter(1000.0f));
    emitters.back()->burst(count);
    bench.frame(emitters);
    bench.frame(emitters);
    char what[64];
    std::snprintf(what, sizeof what, "%u live particles", count);
    print(what, measureFrames(bench, emitters, frames), frames);
}

// 100 emitters, each bursting 20 particles of a tenth of a second every
// frame, drawn from two frames of a texture.
void reportBursts(TeskTest::MemoryAssets& store, int frames) {
    store.files["/textures/bench-sparks-with-a-long-name.png"] =
        TeskTest::pngBytes({255, 128, 0, 255, 255, 255, 255, 255}, 2, 1);
    BenchRenderer bench(store);
    std::vector<std::unique_ptr<GpuParticleEmitter>> emitters;
    for (int i = 0; i < 100; ++i) {
        emitters.push_back(emitter(0.1f));
        emitters.back()->setTextureAsset("/textures/bench-sparks-with-a-long-name.png");
        emitters.back()->setFrames({{0, 0, 1, 1}, {1, 0, 2, 1}}, Vorel::ParticleFrameMode::Random,
                                   0);
    }
    const auto burstAll = [&] {
        for (const auto& each : emitters)
            each->burst(20);
    };
    for (int warm = 0; warm < 10; ++warm) {
        burstAll();
        bench.frame(emitters);
    }
    print("100 emitters bursting every frame", measureFrames(bench, emitters, frames, burstAll),
          frames);
}

// The step's chain alone at the default capacity over `live` particles,
// with nothing to spawn or clear, run and waited for.
void reportChain(TeskTest::MemoryAssets& store, std::uint32_t live, int runs) {
    BenchRenderer bench(store);
    std::vector<std::unique_ptr<GpuParticleEmitter>> emitters;
    if (live > 0) {
        emitters.push_back(emitter(1000.0f));
        emitters.back()->burst(live);
    }
    bench.frame(emitters);
    bench.finish();
    Vorel::VulkanRenderer& renderer = bench.renderer();
    std::vector<double> executed;
    std::vector<double> wall;
    double now = bench.time();
    for (int run = 0; run < runs; ++run) {
        now += frameSeconds;
        vk::OneShotCommands commands(*renderer.frame_backend, renderer.window_backend->device,
                                     renderer.window_backend->queue);
        bench.particles().recordSimulation(commands.buffer(), static_cast<std::uint32_t>(run), now);
        const double processStart = processCpuMs();
        const double threadStart = threadCpuMs();
        const auto wallStart = Clock::now();
        commands.submitAndWait();
        wall.push_back(msSince(wallStart));
        executed.push_back(processCpuMs() - processStart - (threadCpuMs() - threadStart));
    }
    std::printf("step alone (capacity %u, %u live, nothing spawned), median of %d: lavapipe "
                "%.3f ms CPU, %.3f ms wall from submission to completion\n",
                bench.particles().capacity(), live, runs, median(executed), median(wall));
}

// How long a window keeps asking for frames after its emitter stops.
void reportKeepAlive(TeskTest::MemoryAssets& store) {
    BenchRenderer bench(store);
    std::vector<std::unique_ptr<GpuParticleEmitter>> emitters;
    emitters.push_back(emitter(0.5f));
    emitters.back()->setConfig([&] {
        Vorel::ParticleEmitterConfig config = emitters.back()->getConfig();
        config.rate = 1000.0f;
        return config;
    }());
    emitters.back()->start();
    for (int frame = 0; frame < 30; ++frame)
        bench.frame(emitters);
    emitters.back()->stop();
    const double stopped = bench.time();
    int frames = 0;
    while (bench.renderer().particlesNeedFrame(bench.time()) && frames < 1000) {
        bench.frame(emitters);
        ++frames;
    }
    std::printf("after stop (lifetime 0.5 s, 60 frames a second): %d more frames, %.3f s; "
                "then no particle asks for a frame: %s\n",
                frames, bench.time() - stopped,
                bench.renderer().particlesNeedFrame(bench.time()) ? "no" : "yes");
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    TeskTest::HeadlessCompositor compositor;
    compositor.exportEnvironment();
    const TeskTest::VulkanLayerEnvironment layer;
    Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
    TeskTest::MemoryAssets store;
    try {
        {
            BenchRenderer bench(store);
            bench.frame({});
            print("no emitter", measureFrames(bench, {}, frames), frames);
        }
        for (const std::uint32_t count : {1000u, 10000u, 65536u})
            reportLiveParticles(store, count, frames);
        reportBursts(store, frames);
        for (const std::uint32_t live : {0u, 65536u})
            reportChain(store, live, frames);
        reportKeepAlive(store);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "particle_simulation_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}

// One frame of 100 running emitters: each animated, then rendered, which
// hands its state through the window's renderer to its particle system
// (which keeps nothing yet). Counts the allocations of the frames after
// the first: goal none.

#include "effects/GpuParticleEmitter.h"
#include "effects/ParticleBackend.h"
#include "renderer/VulkanRenderer.h"
#include "scene/RendererDrawTarget.h"
#include "tests/support/allocation/CountingAllocation.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int emitterCount = 100;

// With a texture path too long to be kept inside a string and several
// frames, as a script gives them.
std::vector<std::shared_ptr<Vorel::GpuParticleEmitter>> runningEmitters() {
    std::vector<std::shared_ptr<Vorel::GpuParticleEmitter>> made;
    for (int i = 0; i < emitterCount; ++i) {
        auto emitter = std::make_shared<Vorel::GpuParticleEmitter>(Vorel::ParticleChannel::Overlay);
        Vorel::ParticleEmitterConfig config;
        config.rate = 100.0f;
        emitter->setConfig(config);
        emitter->setTextureAsset("/textures/particles/sparks-of-the-bench-window.png");
        emitter->setFrames({{0, 0, 8, 8}, {8, 0, 16, 8}}, Vorel::ParticleFrameMode::Random, 0);
        emitter->setPosition(Point{static_cast<float>(i), 10.0f});
        emitter->start();
        made.push_back(std::move(emitter));
    }
    return made;
}

void renderAndSubmitRunningEmitters(benchmark::State& state) {
    Vorel::VulkanRenderer renderer;
    renderer.particle_backend = std::make_unique<Vorel::ParticleBackend>();
    const auto emitters = runningEmitters();
    double now = 0.0;
    const auto frame = [&] {
        Vorel::DrawPass pass = renderer.begin_draw_pass();
        Vorel::RendererDrawTarget target(pass);
        for (const auto& emitter : emitters) {
            emitter->animate(now);
            emitter->render(target, glm::mat4(1.0f));
        }
        now += 1.0 / 60.0;
    };
    frame();
    const std::size_t before = TeskTest::allocationsOnThisThread();
    for (auto _ : state) {
        frame();
    }
    state.counters["allocations"] =
        static_cast<double>(TeskTest::allocationsOnThisThread() - before);
}
BENCHMARK(renderAndSubmitRunningEmitters)->Unit(benchmark::kMicrosecond);

} // namespace

// Counts the allocations of emitters' submissions; the suite replaces the
// process's allocation, so it has an executable of its own.
#include "effects/GpuParticleEmitter.h"
#include "effects/ParticleBackend.h"
#include "renderer/VulkanRenderer.h"
#include "scene/RendererDrawTarget.h"
#include "tests/support/allocation/CountingAllocation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace SubmissionAllocationTest {
namespace {

using Vorel::GpuParticleEmitter;
using Vorel::ParticleChannel;

constexpr int emitterCount = 100;

// Running emitters with a texture path too long to be kept inside a string
// and several frames: copying their visual configuration would allocate.
std::vector<std::shared_ptr<GpuParticleEmitter>> runningEmitters() {
    std::vector<std::shared_ptr<GpuParticleEmitter>> made;
    for (int i = 0; i < emitterCount; ++i) {
        auto emitter = std::make_shared<GpuParticleEmitter>(i % 2 == 0 ? ParticleChannel::World
                                                                       : ParticleChannel::Overlay);
        Vorel::ParticleEmitterConfig config;
        config.rate = 100.0f;
        config.lifetime = {1.0f, 2.0f};
        emitter->setConfig(config);
        emitter->setTextureAsset("/textures/particles/sparks-of-the-bench-window.png");
        emitter->setFrames({{0, 0, 8, 8}, {8, 0, 16, 8}, {16, 0, 24, 8}},
                           Vorel::ParticleFrameMode::OverLifetime, 0);
        emitter->setPosition(Point{static_cast<float>(i), 10.0f});
        emitter->start();
        made.push_back(std::move(emitter));
    }
    return made;
}

// A window's frames hand every emitter's state to its particle system
// through the renderer: after the first, none allocates.
TEST(SubmissionAllocation, RunningEmittersSubmitWithoutAllocatingAfterTheFirstFrame) {
    Vorel::VulkanRenderer renderer;
    renderer.particle_backend = std::make_unique<Vorel::ParticleBackend>();
    const auto emitters = runningEmitters();
    const auto frame = [&](double now) {
        Vorel::DrawPass pass = renderer.begin_draw_pass();
        Vorel::RendererDrawTarget target(pass);
        for (const auto& emitter : emitters) {
            emitter->animate(now);
            emitter->render(target, glm::mat4(1.0f));
        }
    };
    frame(0.0);
    const std::size_t before = TeskTest::allocationsOnThisThread();
    for (int next = 1; next <= 10; ++next) {
        frame(next / 60.0);
    }
    EXPECT_EQ(TeskTest::allocationsOnThisThread() - before, 0u);
}

} // namespace
} // namespace SubmissionAllocationTest

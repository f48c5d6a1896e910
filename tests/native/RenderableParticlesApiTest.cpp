/*
 * Checks the particle functions reached by renderable handle. The fixture registers one emitter
 * and one text, and keeps its own shared pointer to the emitter, so a test can send a change
 * through the C function and read the outcome directly from the object. The text stands for a
 * renderable that is no emitter and has to be refused. Configuring, starting and stopping are
 * separate steps, and only starting sets the emitter running.
 */
#include "UiApiFixture.h"
#include "effects/GpuParticleEmitter.h"
#include "native/vorel_renderable.h"
#include "scene/Text.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// An emitter that keeps what it is given, reached by handle.
class RenderableParticles : public UiApiTest::UiApiFixture {
protected:
    // The emitter is a member with an initialiser, so it exists before this body runs. The scope
    // comes first because a registration without one yields 0. Both local references may end here,
    // as each registration holds its own share.
    RenderableParticles() {
        vorel_renderable_set_thread_scope(&scope);
        const VorelRenderableRef made = emitter;
        handle = vorel_renderable_register(&made);
        const VorelRenderableRef madeText = std::make_shared<Vorel::Text>();
        text = vorel_renderable_register(&madeText);
    }
    // Drops the registry's shares while the scope's address is still this fixture's; the emitter
    // itself lives until the member pointer goes.
    ~RenderableParticles() override {
        vorel_renderable_clear_scope(&scope);
        vorel_renderable_clear_thread_scope();
    }

    int scope = 0;
    // The pointer is const but the emitter is not: it is the same object the handle reaches, so
    // changes made by handle show up here.
    const std::shared_ptr<Vorel::GpuParticleEmitter> emitter =
        std::make_shared<Vorel::GpuParticleEmitter>(Vorel::ParticleChannel::World);
    uint32_t handle = 0;
    uint32_t text = 0;
};

// The record is the UI record shifted by the channel word up to its shape fields.
TEST_F(RenderableParticles, TheConfigurationRecordNamesItsChannelAndNeverStartsEmission) {
    struct Case {
        uint32_t word;
        Vorel::ParticleChannel channel;
    };
    // Words 2 and 0 both give World. Overlay comes first and the emitter starts as World, so the
    // first two cases each have to change the stored channel.
    for (const Case c :
         {Case{1, Vorel::ParticleChannel::Overlay}, Case{2, Vorel::ParticleChannel::World},
          Case{0, Vorel::ParticleChannel::World}}) {
        VorelParticleEmitterConfig config{};
        config.channel = c.word;
        config.rate = 12.0f;
        config.acceleration = TeskUiPoint{0.0f, 9.5f};
        config.shapeType = 4;
        config.sizeOverLifetime = {1, 9, 0, {{0.5f, 2.0f}}, {}};
        config.noiseFrequency = 0.25f;
        // Stops the test on failure, since the checks below would otherwise read the previous
        // case's configuration.
        ASSERT_EQ(vorel_renderable_set_particle_config(handle, config), 1);
        const Vorel::ParticleEmitterConfig stored = emitter->getConfig();
        EXPECT_EQ(stored.channel, c.channel) << c.word;
        EXPECT_EQ(stored.rate, 12.0f);
        EXPECT_EQ(stored.acceleration.y, 9.5f);
        EXPECT_EQ(stored.shape.type, 4u);
        // The curve's leading numbers are 1, 9 and 0, so a stored count of 4 shows that a limit
        // was applied on the way in rather than a plain copy.
        EXPECT_EQ(stored.sizeOverLifetime.minimumKeyCount, 4u);
        EXPECT_EQ(stored.sizeOverLifetime.maximumKeyCount, 1u);
        EXPECT_EQ(stored.noiseFrequency, 0.25f);
        EXPECT_FALSE(emitter->isRunning());
    }
    // Even an all-zero record is refused when the handle is a text.
    EXPECT_EQ(vorel_renderable_set_particle_config(text, VorelParticleEmitterConfig{}), 0);
}

TEST_F(RenderableParticles, EmissionFramesAndTextureAssetByHandle) {
    const TeskUiParticleFrame frames[2] = {{0, 0, 1, 1}, {1, 0, 2, 1}};
    EXPECT_EQ(vorel_renderable_set_particle_frames(handle, frames, 2, 7, 3), 1);
    EXPECT_EQ(emitter->getVisualConfig().frames.size(), 2u);
    EXPECT_EQ(emitter->getVisualConfig().mode, Vorel::ParticleFrameMode::Fixed);
    // Null frames with a count of 1 are refused; the count is not trusted over the pointer.
    EXPECT_EQ(vorel_renderable_set_particle_frames(handle, nullptr, 1, 1, 0), 0);
    EXPECT_EQ(vorel_renderable_start_particles(handle), 1);
    EXPECT_TRUE(emitter->isRunning());
    EXPECT_EQ(vorel_renderable_stop_particles(handle), 1);
    EXPECT_FALSE(emitter->isRunning());
    // An emitter keeps the path for when it is drawn, whichever window is named.
    EXPECT_EQ(vorel_renderable_set_texture(handle, unknownWindow, "/rom/spark.png"), 1);
    EXPECT_EQ(emitter->getVisualConfig().texture, "/rom/spark.png");
    // Clearing has a function of its own and leaves an empty path; a null path, tried below, is
    // refused rather than taken as a clear.
    EXPECT_EQ(vorel_renderable_clear_texture(handle), 1);
    EXPECT_EQ(emitter->getVisualConfig().texture, "");
    // A known window does not help here: the text takes no texture.
    EXPECT_EQ(vorel_renderable_set_texture(text, window, "/rom/spark.png"), 0);
    EXPECT_EQ(vorel_renderable_set_texture(handle, window, nullptr), 0);
    // The emitter accepted a texture path with this same unknown window, but shader paths are
    // refused.
    EXPECT_EQ(vorel_renderable_set_shader_paths(handle, unknownWindow, "a.vert", "a.frag", 0), 0);
}

} // namespace

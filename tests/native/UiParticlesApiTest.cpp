/*
 * Checks how the particle records of the C interface turn into the configuration and visuals of a
 * GpuParticleEmitter. The fixture installs an emitter factory for the length of a test;
 * `tesk_ui_set_renderable_particles` then makes an emitter the element's renderable, and the tests
 * read it back through `emitter()`. Visuals are set by a second call, which fails on an element
 * that has no emitter yet.
 */
#include "UiApiFixture.h"

#include "effects/GpuParticleEmitter.h"

#include <string>
#include <vector>

namespace UiApiTest {
namespace {

class UiApiParticles : public UiApiFixture {
protected:
    UiApiParticles() { Vorel::ParticleEmitter::installFactory(Vorel::gpuParticleEmitterFactory()); }
    // The installed factory is shared by the whole process. Left in place, it would hand an
    // emitter to NoFactoryNoEmitter whenever that test runs later.
    ~UiApiParticles() override { Vorel::ParticleEmitter::installFactory({}); }

    // Looks the renderable up anew on each call, so that no pointer is kept across a setter that
    // may replace it. Null when the renderable is of another type.
    Vorel::GpuParticleEmitter* emitter() { return dynamic_cast<Vorel::GpuParticleEmitter*>(at(element).renderable.get()); }

    // Initialised before the constructor's body installs the factory. That is harmless, as the
    // factory matters only once particles are set.
    const int32_t element = create();
};

using UiApiParticlesUninstalled = UiApiFixture;

TEST_F(UiApiParticlesUninstalled, NoFactoryNoEmitter) {
    const int32_t element = create();
    EXPECT_EQ(tesk_ui_set_renderable_particles(window, element, TeskUiParticleConfig{}), 0);
    // A refused call still leaves a renderable to ask: an element without content has one of type
    // None, not a null pointer.
    EXPECT_EQ(at(element).renderable->getType(), Vorel::Renderable::Type::None);
}

TEST_F(UiApiParticles, RecordsAreConvertedWithKeyCountsFromOneToFour) {
    struct Case {
        uint32_t given;
        uint32_t stored;
    };
    // Counts are clamped to 1 to 4. The -1 becomes 4,294,967,295 as an unsigned number and so ends
    // at 4, not at 1.
    const std::vector<Case> cases{{0, 1}, {1, 1}, {3, 3}, {4, 4}, {7, 4}, {static_cast<uint32_t>(-1), 4}};
    for (const Case& each : cases) {
        TeskUiParticleConfig config{};
        config.rate = 12;
        config.shapeType = 4;
        config.noiseFrequency = 0.25f;
        // The leading 1, the 7 of the colours and the 3 of `noiseEnabled` are all switches, and
        // each has to convert to true.
        config.sizeOverLifetime = {1, each.given, each.given, {{0.0f, 2}}, {}};
        config.colourOverLifetime = {7, each.given, 2, {{0.0f, {1, 0, 0, 1}}}, {}};
        // Only the maximum count is given here. The minimum count stays 0 in the record and must
        // be stored as 1 in every case.
        config.noiseStrengthOverLifetime.maximumKeyCount = each.given;
        config.noiseEnabled = 3;
        ASSERT_EQ(tesk_ui_set_renderable_particles(window, element, config), 1) << each.given;
        const Vorel::ParticleEmitterConfig stored = emitter()->getConfig();
        // The record was given no channel; the conversion chooses Overlay.
        EXPECT_EQ(stored.channel, Vorel::ParticleChannel::Overlay);
        EXPECT_EQ(emitter()->getChannel(), Vorel::ParticleChannel::Overlay);
        EXPECT_EQ(stored.sizeOverLifetime.minimumKeyCount, each.stored) << each.given;
        EXPECT_EQ(stored.colourOverLifetime.minimumKeyCount, each.stored) << each.given;
        EXPECT_EQ(stored.noiseStrengthOverLifetime.maximumKeyCount, each.stored) << each.given;
        EXPECT_EQ(stored.noiseStrengthOverLifetime.minimumKeyCount, 1u);
        EXPECT_TRUE(stored.sizeOverLifetime.enabled && stored.colourOverLifetime.enabled && stored.noiseEnabled);
        EXPECT_FALSE(stored.dragOverLifetime.enabled);
        EXPECT_EQ(stored.sizeOverLifetime.minimumKeys[0].value, 2.0f);
        EXPECT_EQ(stored.colourOverLifetime.minimumKeys[0].colour, glm::vec4(1, 0, 0, 1));
        EXPECT_EQ(stored.rate, 12.0f);
        EXPECT_EQ(stored.shape.type, 4u);
        EXPECT_EQ(stored.noiseFrequency, 0.25f);
        EXPECT_FALSE(emitter()->isRunning());
    }
    // Zero apart from the flag, so `running` alone decides whether the emitter starts.
    TeskUiParticleConfig running{};
    running.running = 1;
    ASSERT_EQ(tesk_ui_set_renderable_particles(window, element, running), 1);
    EXPECT_TRUE(emitter()->isRunning());
}

// Native callers get no start values: the emitter's validation makes the
// zero record usable.
TEST_F(UiApiParticles, AZeroFilledRecordMakesAStoppedUsableEmitter) {
    ASSERT_EQ(tesk_ui_set_renderable_particles(window, element, TeskUiParticleConfig{}), 1);
    const Vorel::ParticleEmitterConfig stored = emitter()->getConfig();
    EXPECT_FALSE(emitter()->isRunning());
    // Validation replaces only some of the zeros: lifetime, octaves, noise frequency and key count
    // are raised to their lowest values and the direction gets a y of -1, while the arc angle and
    // the key's value stay 0.
    EXPECT_EQ(stored.lifetime.min, 0.0001f);
    EXPECT_EQ(stored.lifetime.max, 0.0001f);
    EXPECT_EQ(stored.direction.y, -1.0f);
    EXPECT_EQ(stored.shape.arcAngle, 0.0f);
    EXPECT_EQ(stored.noiseOctaves, 1u);
    EXPECT_EQ(stored.noiseFrequency, 1e-6f);
    EXPECT_EQ(stored.sizeOverLifetime.minimumKeyCount, 1u);
    EXPECT_EQ(stored.sizeOverLifetime.minimumKeys[0].value, 0.0f);
}

TEST_F(UiApiParticles, VisualsReplaceFramesAndKeepTheTextureWithoutAPath) {
    ASSERT_EQ(tesk_ui_set_renderable_particles(window, element, TeskUiParticleConfig{}), 1);
    const TeskUiParticleFrame frames[2] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}};
    // After the frames come their count, the mode and the parameter: mode 2 is stored as
    // OverLifetime and 7 is passed through.
    ASSERT_EQ(tesk_ui_set_particle_visual(window, element, "images/spark.png", frames, 2, 2, 7), 1);
    EXPECT_EQ(emitter()->getVisualConfig().texture, "images/spark.png");
    EXPECT_EQ(emitter()->getVisualConfig().frames.size(), 2u);
    EXPECT_EQ(emitter()->getVisualConfig().frames[1].left, 0.5f);
    EXPECT_EQ(emitter()->getVisualConfig().mode, Vorel::ParticleFrameMode::OverLifetime);
    EXPECT_EQ(emitter()->getVisualConfig().parameter, 7u);

    // An empty path keeps the texture, but a count of 0 still empties the frames, and null is
    // allowed for them at that count. Mode 5 is out of range and falls back to Fixed.
    ASSERT_EQ(tesk_ui_set_particle_visual(window, element, "", nullptr, 0, 5, 0), 1);
    EXPECT_EQ(emitter()->getVisualConfig().texture, "images/spark.png");
    EXPECT_TRUE(emitter()->getVisualConfig().frames.empty());
    EXPECT_EQ(emitter()->getVisualConfig().mode, Vorel::ParticleFrameMode::Fixed);
    EXPECT_EQ(tesk_ui_set_particle_visual(window, element, nullptr, nullptr, 1, 1, 0), 0);

    // The arguments are valid this time; the call fails because the new element has no emitter.
    const int32_t box = create();
    EXPECT_EQ(tesk_ui_set_particle_visual(window, box, "x", frames, 2, 1, 0), 0);
}

} // namespace
} // namespace UiApiTest

#include "UiApiFixture.h"

#include "effects/KeptParticleEmitter.h"

#include <string>
#include <vector>

namespace UiApiTest {
namespace {

class UiApiParticles : public UiApiFixture {
protected:
    UiApiParticles() { Vorel::ParticleEmitter::installFactory(Vorel::keptParticleEmitterFactory()); }
    ~UiApiParticles() override { Vorel::ParticleEmitter::installFactory({}); }

    Vorel::KeptParticleEmitter* emitter() { return dynamic_cast<Vorel::KeptParticleEmitter*>(at(element).renderable.get()); }

    const int32_t element = create();
};

using UiApiParticlesUninstalled = UiApiFixture;

TEST_F(UiApiParticlesUninstalled, NoFactoryNoEmitter) {
    const int32_t element = create();
    EXPECT_EQ(tesk_ui_set_renderable_particles(window, element, TeskUiParticleConfig{}), 0);
    EXPECT_EQ(at(element).renderable->getType(), Vorel::Renderable::Type::None);
}

TEST_F(UiApiParticles, RecordsAreConvertedWithKeyCountsFromOneToFour) {
    struct Case {
        uint32_t given;
        uint32_t stored;
    };
    const std::vector<Case> cases{{0, 1}, {1, 1}, {3, 3}, {4, 4}, {7, 4}, {static_cast<uint32_t>(-1), 4}};
    for (const Case& each : cases) {
        TeskUiParticleConfig config{};
        config.rate = 12;
        config.shapeType = 4;
        config.noiseFrequency = 0.25f;
        config.sizeOverLifetime = {1, each.given, each.given, {{0.5f, 2}}, {}};
        config.colourOverLifetime = {7, each.given, 2, {{0.25f, {1, 0, 0, 1}}}, {}};
        config.noiseStrengthOverLifetime.maximumKeyCount = each.given;
        config.noiseEnabled = 3;
        ASSERT_EQ(tesk_ui_set_renderable_particles(window, element, config), 1) << each.given;
        const Vorel::ParticleEmitterConfig& stored = emitter()->config();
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
        EXPECT_EQ(stored.shapeType, 4u);
        EXPECT_EQ(stored.noiseFrequency, 0.25f);
        EXPECT_FALSE(emitter()->running());
    }
    TeskUiParticleConfig running{};
    running.running = 1;
    ASSERT_EQ(tesk_ui_set_renderable_particles(window, element, running), 1);
    EXPECT_TRUE(emitter()->running());
}

TEST_F(UiApiParticles, VisualsReplaceFramesAndKeepTheTextureWithoutAPath) {
    ASSERT_EQ(tesk_ui_set_renderable_particles(window, element, TeskUiParticleConfig{}), 1);
    const TeskUiParticleFrame frames[2] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}};
    ASSERT_EQ(tesk_ui_set_particle_visual(window, element, "images/spark.png", frames, 2, 2, 7), 1);
    EXPECT_EQ(emitter()->textureAsset(), "images/spark.png");
    EXPECT_EQ(emitter()->frames().size(), 2u);
    EXPECT_EQ(emitter()->frames()[1].x, 0.5f);
    EXPECT_EQ(emitter()->frameMode(), Vorel::ParticleFrameMode::OverLifetime);
    EXPECT_EQ(emitter()->frameValue(), 7u);

    ASSERT_EQ(tesk_ui_set_particle_visual(window, element, "", nullptr, 0, 5, 0), 1);
    EXPECT_EQ(emitter()->textureAsset(), "images/spark.png");
    EXPECT_TRUE(emitter()->frames().empty());
    EXPECT_EQ(emitter()->frameMode(), Vorel::ParticleFrameMode::None);
    EXPECT_EQ(tesk_ui_set_particle_visual(window, element, nullptr, nullptr, 1, 1, 0), 0);

    const int32_t box = create();
    EXPECT_EQ(tesk_ui_set_particle_visual(window, box, "x", frames, 2, 1, 0), 0);
}

} // namespace
} // namespace UiApiTest

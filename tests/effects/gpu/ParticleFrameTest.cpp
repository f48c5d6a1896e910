#include "PostFxFixture.h"
#include "effects/GpuParticleEmitter.h"
#include "tests/support/images/PngBytes.h"

#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <memory>
#include <span>

namespace ParticleFrameTest {

using TeskTest::blackPixel;
using TeskTest::CapturedFrame;
using TeskTest::greenPixel;
using TeskTest::Pixel;
using TeskTest::pixelNear;
using TeskTest::redPixel;
using Vorel::GpuParticleEmitter;
using Vorel::ParticleChannel;

constexpr Pixel whitePixel{255, 255, 255, 255};
constexpr Pixel magentaPixel{255, 0, 255, 255};
constexpr Pixel bluePixel{0, 0, 255, 255};

// Particles of one colour and size that stay where they are born.
Vorel::ParticleEmitterConfig still(ParticleChannel channel, glm::vec4 colour, float size) {
    Vorel::ParticleEmitterConfig config;
    config.channel = channel;
    config.lifetime = {100.0f, 100.0f};
    config.startSize = config.endSize = {size, size};
    config.startColourMin = config.startColourMax = colour;
    config.endColourMin = config.endColourMax = colour;
    return config;
}

// A 40 x 40 square of red overlay particles centred on (60, 60): 4-pixel
// particles born all over a box of that size.
std::unique_ptr<GpuParticleEmitter> overlaySquare() {
    auto emitter = std::make_unique<GpuParticleEmitter>(ParticleChannel::Overlay);
    Vorel::ParticleEmitterConfig config = still(ParticleChannel::Overlay, {1, 0, 0, 1}, 4.0f);
    config.shape.type = static_cast<std::uint32_t>(Vorel::ParticleShapeType::Box);
    config.shape.offset = {60.0f, 60.0f};
    config.shape.size = {40.0f, 40.0f};
    emitter->setConfig(config);
    emitter->burst(3000);
    return emitter;
}

// One green world particle of 20 pixels, born at its emitter's place.
std::unique_ptr<GpuParticleEmitter> worldSquare() {
    auto emitter = std::make_unique<GpuParticleEmitter>(ParticleChannel::World);
    emitter->setConfig(still(ParticleChannel::World, {0, 1, 0, 1}, 20.0f));
    emitter->burst(1);
    return emitter;
}

// Where each emitter's picture must show, and where it must not.
struct Spot {
    const char* what;
    int x;
    int y;
};
const Spot overlayInside[] = {
    {"overlay centre", 60, 60}, {"overlay corner", 42, 42}, {"overlay corner", 78, 78}};
const Spot overlayOutside[] = {{"left of the overlay", 33, 60}, {"below the overlay", 60, 88}};
const Spot worldInside[] = {{"world centre", 200, 150}, {"world corner", 192, 142}};
const Spot worldOutside[] = {{"right of the world", 216, 150}, {"above the world", 200, 134}};

// Particles drawn by a window's renderer on the test compositor over black,
// their emitters submitted as the UI would each frame.
class ParticleFrameTest : public TeskTest::PostFxFixture {
protected:
    void bringUpOverBlack() {
        bringUpWith(1);
        renderer_->set_clear_color(0, 0, 0, 1);
    }
    CapturedFrame frameAt(double time, std::initializer_list<const GpuParticleEmitter*> emitters) {
        renderer_->setFrameTime(time);
        for (const GpuParticleEmitter* emitter : emitters)
            renderer_->submitParticleEmitter(emitter->snapshot(placeOf(*emitter)));
        return captureFrame();
    }
    static glm::mat4 placeOf(const GpuParticleEmitter& emitter) {
        return emitter.getChannel() == ParticleChannel::World
                   ? glm::translate(glm::mat4(1.0f), glm::vec3(200, 150, 0))
                   : glm::mat4(1.0f);
    }
    void expect(const CapturedFrame& frame, std::span<const Spot> spots, Pixel colour) {
        for (const Spot& spot : spots)
            EXPECT_TRUE(pixelNear(frame.at(spot.x, spot.y), colour)) << spot.what;
    }
};

TEST_F(ParticleFrameTest, BothChannelsShowWhereTheirShapesSpawnAndNowhereElse) {
    bringUpOverBlack();
    const auto overlay = overlaySquare();
    const auto world = worldSquare();
    CapturedFrame frame = frameAt(10.0, {overlay.get(), world.get()});
    expect(frame, overlayInside, redPixel);
    expect(frame, overlayOutside, blackPixel);
    expect(frame, worldInside, greenPixel);
    expect(frame, worldOutside, blackPixel);
    // A later frame draws them again, without new submissions.
    frame = frameAt(10.05, {});
    expect(frame, overlayInside, redPixel);
    expect(frame, worldInside, greenPixel);
    EXPECT_EQ(output_.errors, "");
}

TEST_F(ParticleFrameTest, PostProcessingTakesTheWorldParticlesButNotTheOverlay) {
    bringUpOverBlack();
    renderer_->set_post_fx_config({true, {TeskTest::effectPass("invert", "invert.frag.spv")}});
    const auto overlay = overlaySquare();
    const auto world = worldSquare();
    const CapturedFrame frame = frameAt(10.0, {overlay.get(), world.get()});
    expect(frame, overlayInside, redPixel);
    expect(frame, worldInside, magentaPixel);
    expect(frame, worldOutside, whitePixel);
    EXPECT_EQ(output_.errors, "");
}

// Four frames of 4 x 1 pixels side by side: red, green, blue, white. Wider
// than a texel, so that sampling a frame's middle takes nothing of the next.
std::vector<std::uint8_t> fourFrames() {
    std::vector<std::uint8_t> pixels;
    for (const Pixel& colour : {redPixel, greenPixel, bluePixel, whitePixel})
        for (int texel = 0; texel < 4; ++texel)
            for (const auto channel : colour)
                pixels.push_back(static_cast<std::uint8_t>(channel));
    return TeskTest::pngBytes(pixels, 16, 1);
}

TEST_F(ParticleFrameTest, AFrameOverLifetimeAdvancesWithTheParticlesAge) {
    store_.files["/frames.png"] = fourFrames();
    bringUpOverBlack();
    GpuParticleEmitter emitter(ParticleChannel::Overlay);
    Vorel::ParticleEmitterConfig config = still(ParticleChannel::Overlay, {1, 1, 1, 1}, 20.0f);
    config.lifetime = {1.0f, 1.0f};
    config.shape.offset = {100.0f, 100.0f};
    emitter.setConfig(config);
    emitter.setTextureAsset("/frames.png");
    emitter.setFrames({{0, 0, 4, 1}, {4, 0, 8, 1}, {8, 0, 12, 1}, {12, 0, 16, 1}},
                      Vorel::ParticleFrameMode::OverLifetime, 0);
    emitter.burst(1);
    // Frames a tenth of a second apart: the particle ages by the whole of
    // each. Age 0.5 shows frame 2, and 0.8 the last.
    const std::map<int, Pixel> shown{
        {0, redPixel}, {3, greenPixel}, {5, bluePixel}, {8, whitePixel}};
    for (int tenths = 0; tenths <= 8; ++tenths) {
        const CapturedFrame frame = frameAt(20.0 + 0.1 * tenths, {&emitter});
        if (const auto expected = shown.find(tenths); expected != shown.end()) {
            EXPECT_TRUE(pixelNear(frame.at(100, 100), expected->second)) << "age " << tenths;
        }
    }
    EXPECT_EQ(output_.errors, "");
}

TEST_F(ParticleFrameTest, FramesAreNeededWhileEmittingAndUntilTheLastParticleHasDied) {
    bringUpOverBlack();
    GpuParticleEmitter emitter(ParticleChannel::Overlay);
    Vorel::ParticleEmitterConfig config = still(ParticleChannel::Overlay, {1, 0, 0, 1}, 30.0f);
    config.lifetime = {0.3f, 0.5f};
    config.rate = 50.0f;
    config.shape.offset = {100.0f, 100.0f};
    emitter.setConfig(config);
    EXPECT_FALSE(renderer_->particlesNeedFrame(0.0));
    emitter.start();
    double time = 30.0;
    for (int frame = 0; frame < 5; ++frame, time += 0.05) {
        frameAt(time, {&emitter});
        EXPECT_TRUE(renderer_->particlesNeedFrame(time));
    }
    EXPECT_TRUE(pixelNear(frameAt(time, {&emitter}).at(100, 100), redPixel));
    emitter.stop();
    const double stopped = time;
    while (renderer_->particlesNeedFrame(time) && time < stopped + 2.0) {
        time += 0.05;
        frameAt(time, {&emitter});
    }
    // Frames end once the longest lifetime has passed, and nothing is left.
    EXPECT_GE(time - stopped, 0.45);
    EXPECT_LE(time - stopped, 0.65);
    EXPECT_TRUE(pixelNear(frameAt(time, {&emitter}).at(100, 100), blackPixel));
    EXPECT_EQ(output_.errors, "");
}

// A window's bring-up leaves the particle pipelines for its first emitter,
// so that a window without particles never waits for them.
TEST_F(ParticleFrameTest, ThePipelinesAreMadeForTheFirstEmitter) {
    using TeskTest::VulkanLayerEnvironment;
    bringUpOverBlack();
    const std::uint64_t madeAtBringUp = VulkanLayerEnvironment::calls("vkCreateShaderModule");
    EXPECT_TRUE(pixelNear(frameAt(10.0, {}).at(60, 60), blackPixel));
    EXPECT_EQ(VulkanLayerEnvironment::calls("vkCreateShaderModule"), madeAtBringUp);
    const auto overlay = overlaySquare();
    expect(frameAt(10.05, {overlay.get()}), overlayInside, redPixel);
    EXPECT_GT(VulkanLayerEnvironment::calls("vkCreateShaderModule"), madeAtBringUp);
    EXPECT_EQ(output_.errors, "");
}

// Pipelines that cannot be made fail the first emitter, not the window's
// bring-up: the window draws everything else, and says so once.
TEST_F(ParticleFrameTest, PipelinesThatCannotBeMadeLeaveTheRestOfTheWindowDrawn) {
    // The renderer's own four modules come first.
    bringUpWith(1, "fail=vkCreateShaderModule@5+:VK_ERROR_OUT_OF_HOST_MEMORY");
    renderer_->set_clear_color(0, 0, 0, 1);
    const auto overlay = overlaySquare();
    const auto world = worldSquare();
    std::string errors;
    for (const double time : {10.0, 10.05}) {
        renderer_->setFrameTime(time);
        // The submissions meet the failure.
        capture([&] {
            for (const GpuParticleEmitter* emitter : {overlay.get(), world.get()})
                renderer_->submitParticleEmitter(emitter->snapshot(placeOf(*emitter)));
            return true;
        });
        errors += output_.errors;
        const CapturedFrame frame = captureFrame();
        errors += output_.errors;
        expect(frame, overlayInside, blackPixel);
        expect(frame, worldInside, blackPixel);
    }
    EXPECT_EQ(errors, "[particles] Failed to create the particle pipelines (capacity=65536); no "
                      "particle is shown\n");
}

} // namespace ParticleFrameTest

/*
 * Checks a particle emitter without a GPU, by what it puts in its submissions and when its content
 * version moves. Requests such as burst, clear and start only change the emitter's state and
 * version; render or snapshot then carries that state out in a submission. Bursts and clears
 * travel as serial numbers that grow with the requests, so a receiver can tell a new one by
 * comparing serials. The later tests cover how long a submission stays valid and how long the
 * version moves after a stop.
 */
#include "effects/GpuParticleEmitter.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace GpuParticleEmitterTest {

using Vorel::GpuParticleEmitter;
using Vorel::ParticleChannel;

// Keeps what the emitters hand it, like a window's particle system.
class SubmissionTarget : public Vorel::DrawTarget {
public:
    glm::mat4 getLogicalToNDCTransform() const override { return glm::mat4(1.0f); }
    int getBufferScale() const override { return 1; }
    int getRenderWidth() const override { return 100; }
    int getRenderHeight() const override { return 100; }
    vk::Texture* getDefaultTexture() override { return nullptr; }
    // An emitter is expected to go through submitParticleEmitter alone, so this count should stay
    // 0.
    void draw(Vorel::DrawCall&&) override { ++draws; }
    void submitParticleEmitter(const Vorel::ParticleEmitterSubmission& submission) override {
        submissions.push_back(submission);
    }

    int draws = 0;
    std::vector<Vorel::ParticleEmitterSubmission> submissions;
};

TEST(GpuParticleEmitter, StartsStoppedWithFreshIdsAndTheChannelGiven) {
    const GpuParticleEmitter first(ParticleChannel::Overlay);
    const GpuParticleEmitter second(ParticleChannel::World);
    // Other tests in the process may have made emitters before, so only the step between the two
    // ids is fixed. It holds as long as nothing else makes an emitter in between.
    EXPECT_GE(first.getEmitterId(), 1u);
    EXPECT_EQ(second.getEmitterId(), first.getEmitterId() + 1);
    EXPECT_EQ(first.getContentVersion(), 1u);
    EXPECT_FALSE(first.isRunning());
    EXPECT_EQ(first.getConfig().channel, ParticleChannel::Overlay);
    EXPECT_EQ(first.getType(), Vorel::Renderable::Type::ParticleEmitter);
    const Vorel::ParticleEmitterSubmission state = first.snapshot(glm::mat4(1.0f));
    EXPECT_EQ(state.burstSerial, 0u);
    EXPECT_EQ(state.clearSerial, 0u);
    EXPECT_TRUE(state.visual->texture.empty());
}

// Which requests change the version and what the next submission carries.
struct RequestCase {
    const char* name;
    std::function<void(GpuParticleEmitter&)> request;
    // Counted from the version of 1 that a new emitter starts with.
    std::uint64_t versionBumps;
    // The number of burst requests that counted, not of particles.
    std::uint64_t burstSerial;
    std::uint32_t burstCount;
    std::uint64_t clearSerial;
    bool running;
};

TEST(GpuParticleEmitter, RequestsBumpTheVersionAndReachTheSubmission) {
    // A burst of 0 is ignored altogether. Bursts of 5 and 3 before one submission give serial 2
    // and count 3: the last count replaces the earlier one and is not added to it.
    const std::vector<RequestCase> cases{
        {"burst 0", [](auto& e) { e.burst(0); }, 0, 0, 0, 0, false},
        {"bursts 5 then 3", [](auto& e) { e.burst(5); e.burst(3); }, 2, 2, 3, 0, false},
        {"clear", [](auto& e) { e.clear(); }, 1, 0, 0, 1, false},
        {"start", [](auto& e) { e.start(); }, 1, 0, 0, 0, true},
        {"start then stop", [](auto& e) { e.start(); e.stop(); }, 2, 0, 0, 0, false},
        {"texture", [](auto& e) { e.setTextureAsset("spark.png"); e.clearTextureAsset(); }, 2, 0, 0, 0, false},
        {"configuration", [](auto& e) { e.setConfig({}); }, 1, 0, 0, 0, false},
    };
    for (const RequestCase& each : cases) {
        // Each case needs a new emitter, since version and serials carry on from request to
        // request.
        GpuParticleEmitter emitter(ParticleChannel::World);
        each.request(emitter);
        EXPECT_EQ(emitter.getContentVersion(), 1 + each.versionBumps) << each.name;
        SubmissionTarget target;
        emitter.render(target, glm::mat4(1.0f));
        ASSERT_EQ(target.submissions.size(), 1u) << each.name;
        const Vorel::ParticleEmitterSubmission& sent = target.submissions.front();
        EXPECT_EQ(sent.emitterId, emitter.getEmitterId()) << each.name;
        EXPECT_EQ(sent.burstSerial, each.burstSerial) << each.name;
        EXPECT_EQ(sent.burstCount, each.burstCount) << each.name;
        EXPECT_EQ(sent.clearSerial, each.clearSerial) << each.name;
        EXPECT_EQ(sent.running, each.running) << each.name;
        EXPECT_EQ(target.draws, 0) << each.name;
    }
}

TEST(GpuParticleEmitter, StoresTheValidatedConfigurationAndSanitisedFrames) {
    GpuParticleEmitter emitter(ParticleChannel::World);
    Vorel::ParticleEmitterConfig config;
    // The bounds are the wrong way round; the stored configuration has 2 as its minimum.
    config.lifetime = {5, 2};
    config.channel = ParticleChannel::Overlay;
    emitter.setConfig(config);
    EXPECT_EQ(emitter.getConfig().lifetime.min, 2.0f);
    EXPECT_EQ(emitter.getConfig().channel, ParticleChannel::Overlay);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One NaN clears the frame's other edges too: left 1 and bottom 3 become 0. The frame stays in
    // the list, so the count is still 2.
    emitter.setFrames({{0, 0, 8, 8}, {1, nan, 2, 3}}, Vorel::ParticleFrameMode::Random, 4);
    const Vorel::ParticleVisualConfig visual = emitter.getVisualConfig();
    ASSERT_EQ(visual.frames.size(), 2u);
    EXPECT_EQ(visual.frames[0].right, 8.0f);
    EXPECT_EQ(visual.frames[1].left, 0.0f);
    EXPECT_EQ(visual.frames[1].bottom, 0.0f);
    EXPECT_EQ(visual.mode, Vorel::ParticleFrameMode::Random);
    EXPECT_EQ(visual.parameter, 4u);
}

// The backend keeps a submission until the next simulation step while a
// script may change the emitter: what it holds must not change under it.
TEST(GpuParticleEmitter, SubmissionsShareTheVisualConfigurationUntilItChanges) {
    GpuParticleEmitter emitter(ParticleChannel::World);
    emitter.setTextureAsset("/textures/a-long-enough-path/spark.png");
    emitter.setFrames({{0, 0, 8, 8}}, Vorel::ParticleFrameMode::Fixed, 0);
    const Vorel::ParticleEmitterSubmission kept = emitter.snapshot(glm::mat4(1.0f));
    // This compares the pointers, not the contents: unchanged settings mean the same shared
    // object.
    EXPECT_EQ(emitter.snapshot(glm::mat4(1.0f)).visual, kept.visual);
    // These setters have to build a new visual configuration. Editing the shared one in place
    // would change what the kept submission points to.
    emitter.setTextureAsset("/textures/smoke.png");
    emitter.setFrames({}, Vorel::ParticleFrameMode::Random, 2);
    const Vorel::ParticleEmitterSubmission next = emitter.snapshot(glm::mat4(1.0f));
    EXPECT_EQ(kept.visual->texture, "/textures/a-long-enough-path/spark.png");
    ASSERT_EQ(kept.visual->frames.size(), 1u);
    EXPECT_EQ(kept.visual->mode, Vorel::ParticleFrameMode::Fixed);
    EXPECT_EQ(next.visual->texture, "/textures/smoke.png");
    EXPECT_TRUE(next.visual->frames.empty());
    EXPECT_EQ(next.visual->parameter, 2u);
}

TEST(GpuParticleEmitter, KeepsTheWindowDrawingForOneLifetimeAfterStopping) {
    GpuParticleEmitter emitter(ParticleChannel::World);
    Vorel::ParticleEmitterConfig config;
    config.lifetime = {1, 2};
    emitter.setConfig(config);
    std::uint64_t version = emitter.getContentVersion();
    // Each call stores the version it saw, so the next one reports only its own change. After
    // start and stop the version is read again because those bump it themselves.
    const auto changesAt = [&](double now) {
        emitter.animate(now);
        const bool changed = emitter.getContentVersion() != version;
        version = emitter.getContentVersion();
        return changed;
    };
    EXPECT_FALSE(changesAt(0.5)) << "never started";
    emitter.start();
    version = emitter.getContentVersion();
    EXPECT_TRUE(changesAt(1.0));
    EXPECT_TRUE(changesAt(10.0));
    emitter.stop();
    version = emitter.getContentVersion();
    // The last animate call before the stop was at 10.0 and the longest lifetime is 2, so the
    // version keeps moving up to and including 12.0. At 12.5 that time is over.
    EXPECT_TRUE(changesAt(11.0));
    EXPECT_TRUE(changesAt(12.0));
    EXPECT_FALSE(changesAt(12.5));
    EXPECT_FALSE(changesAt(13.0));
}

TEST(GpuParticleEmitter, SubmitsItsWorldMatrixOnlyWhileVisible) {
    GpuParticleEmitter emitter(ParticleChannel::World);
    emitter.setPosition(Point{5, 7});
    emitter.burst(4);
    SubmissionTarget target;
    // The burst was asked for before the emitter was disabled. The skipped render must not use it
    // up: it arrives later with serial 1 and count 4.
    emitter.setEnabled(false);
    emitter.render(target, glm::mat4(1.0f));
    EXPECT_TRUE(target.submissions.empty());
    emitter.setEnabled(true);
    const glm::mat4 parent = glm::translate(glm::mat4(1.0f), glm::vec3(100, 0, 0));
    emitter.render(target, parent, glm::scale(glm::mat4(1.0f), glm::vec3(9)));
    ASSERT_EQ(target.submissions.size(), 1u);
    // Column 3 holds the translation: parent 100 plus position 5 gives 105. The scale passed as
    // third argument must not enter; multiplied in from the left it would give 945.
    EXPECT_EQ(target.submissions[0].worldMatrix[3], glm::vec4(105, 7, 0, 1));
    EXPECT_EQ(target.submissions[0].burstSerial, 1u);
    EXPECT_EQ(target.submissions[0].burstCount, 4u);
}

TEST(GpuParticleEmitter, ItsSubmissionsTellWhenItIsDestroyed) {
    auto emitter = std::make_unique<GpuParticleEmitter>(ParticleChannel::Overlay);
    const auto submission = emitter->snapshot(glm::mat4(1.0f));
    EXPECT_FALSE(submission.emitterAlive.expired());
    emitter.reset();
    // The submission holds only a weak reference, so keeping one doesn't keep the emitter alive,
    // and its holder can notice that the emitter is gone.
    EXPECT_TRUE(submission.emitterAlive.expired());
}

} // namespace GpuParticleEmitterTest

/*
 * Checks how the step planner turns the emitters submitted for a frame into spawn commands, clears
 * and times for the GPU. Emitters are submitted first; step then takes the engine time, works out
 * the time passed since the last step, and reads and advances the cursor of each emitter. What
 * must last between frames, such as spawn sequences and handled serials, is kept in those cursors.
 * An emitter has to be submitted again before each step, or it no longer counts as running or
 * drawn.
 */
#include "effects/ParticleStepPlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Vorel::ParticleEmitterSubmission;
using Vorel::ParticleStepPlanner;

// The tests that pass this produce at most one command a step, so nothing is dropped.
constexpr std::uint32_t noLimit = 1000;

// A planner with the cursors the backend makes when emitters are submitted.
struct Planning {
    Vorel::ParticleEmitterCursors cursors;
    ParticleStepPlanner planner;

    // Makes the cursor if there is none, so a test can set its state before the first submission.
    Vorel::ParticleEmitterCursor& cursor(std::uint64_t id) { return cursors.cursorFor(id, {}); }
    void submit(const ParticleEmitterSubmission& submission) {
        // The cursor is made before the step, which gets only the set of cursors.
        cursor(submission.emitterId);
        planner.submit(submission);
    }
    Vorel::ParticleStep step(double now, std::uint32_t limit) {
        return planner.step(now, cursors, limit);
    }
    bool needsFrame() const { return planner.needsFrame(); }
};

// The shortest and longest lifetime are equal, so each particle lives exactly one second and the
// steps can be counted.
ParticleEmitterSubmission emitter(std::uint64_t id) {
    ParticleEmitterSubmission submission;
    submission.emitterId = id;
    submission.config.lifetime = {1.0f, 1.0f};
    return submission;
}

ParticleEmitterSubmission running(std::uint64_t id, float rate) {
    ParticleEmitterSubmission submission = emitter(id);
    submission.running = true;
    submission.config.rate = rate;
    return submission;
}

ParticleEmitterSubmission bursting(std::uint64_t id, std::uint64_t serial, std::uint32_t count) {
    ParticleEmitterSubmission submission = emitter(id);
    submission.burstSerial = serial;
    submission.burstCount = count;
    return submission;
}

// The id is split into its low and high 32 bits: words 2 and 256 give back 2^40 + 2.
std::uint64_t idOf(const Vorel::ParticleGpuLayout::SpawnCommand& command) {
    return command.emitterCountChannel[0] |
           (static_cast<std::uint64_t>(command.emitterCountChannel[1]) << 32);
}

// Counts of the commands of one step, by emitter id.
std::vector<std::pair<std::uint64_t, std::uint32_t>> countsOf(const Vorel::ParticleStep& step) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> counts;
    for (const auto& command : step.commands)
        counts.emplace_back(idOf(command), command.emitterCountChannel[2]);
    return counts;
}

TEST(ParticleStepPlannerTest, RateAccumulationCarriesTheFractionAndIgnoresUnusableInput) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        float rate;
        double dt;
        double accumulator;
        std::uint64_t due;
        double kept;
    };
    // Rate 10 over 0.25 s is 2.5: two are due and 0.5 is kept, and with that half the next 2.5
    // makes exactly three. A rate or time that is zero, negative, infinite or not a number leaves
    // the accumulator as it was. In the last case the product overflows a double; the count stops
    // at 2^64 - 2048, the largest double below 2^64, and no fraction is kept.
    const Case cases[] = {
        {10.0f, 0.25, 0.0, 2, 0.5},
        {10.0f, 0.25, 0.5, 3, 0.0},
        {3.0f, 0.1, 0.95, 1, 0.25},
        {0.0f, 1.0, 0.5, 0, 0.5},
        {-5.0f, 1.0, 0.5, 0, 0.5},
        {static_cast<float>(nan), 1.0, 0.5, 0, 0.5},
        {static_cast<float>(inf), 1.0, 0.5, 0, 0.5},
        {10.0f, 0.0, 0.5, 0, 0.5},
        {10.0f, -1.0, 0.5, 0, 0.5},
        {10.0f, nan, 0.5, 0, 0.5},
        {10.0f, inf, 0.5, 0, 0.5},
        {std::numeric_limits<float>::max(), 1e300, 0.0,
         std::numeric_limits<std::uint64_t>::max() - 2047, 0.0},
    };
    for (const Case& each : cases) {
        // A copy, because accumulateRate changes it in place.
        double accumulator = each.accumulator;
        EXPECT_EQ(ParticleStepPlanner::accumulateRate(each.rate, each.dt, accumulator), each.due)
            << each.rate << " " << each.dt;
        EXPECT_NEAR(accumulator, each.kept, 1e-9) << each.rate << " " << each.dt;
    }
}

// The first sequence fits in 32 bits. The second has 3 in its high half, so a hash that dropped
// that half would give another value.
TEST(ParticleStepPlannerTest, SpawnHashIsTheProgramsHashOverTheWholeSequence) {
    struct Case {
        std::uint32_t seed;
        std::uint64_t sequence;
        std::uint32_t lane;
        std::uint32_t hash;
    };
    // hash(seed ^ hash(sequence high) ^ hash(sequence low + lane x 0x9E3779B9)).
    const Case cases[] = {
        {7, 5, 16, 0xb799a46fu},
        {0xDEADBEEFu, (3ull << 32) + 9, 25, 0xfce6954du},
    };
    for (const Case& each : cases)
        EXPECT_EQ(ParticleStepPlanner::spawnHash(each.seed, each.sequence, each.lane), each.hash);
}

TEST(ParticleStepPlannerTest, RatesSpawnByTheUnclampedStepAndParticlesAgeByTheClampedOne) {
    Planning planner;
    const double start = 1000.0;
    const double steps[] = {start, start + 0.25, start + 0.5, start + 1.5};
    // The steps last 0, 0.25, 0.25 and 1 s. At rate 10 that is nothing, then 2.5 giving 2, then
    // 2.5 and the kept half giving 3, then 10. Aging is cut to 0.1 s a step, but spawning still
    // uses the full second.
    const std::uint32_t spawned[] = {0, 2, 3, 10};
    const float aging[] = {0.0f, 0.1f, 0.1f, 0.1f};
    for (std::size_t i = 0; i < 4; ++i) {
        planner.submit(running(1, 10.0f));
        const Vorel::ParticleStep step = planner.step(steps[i], noLimit);
        const std::uint32_t count =
            step.commands.empty() ? 0 : step.commands[0].emitterCountChannel[2];
        EXPECT_EQ(count, spawned[i]) << i;
        EXPECT_FLOAT_EQ(step.agingDt, aging[i]) << i;
    }
    // The sequence counts each particle spawned: 2 + 3 + 10.
    EXPECT_EQ(planner.cursor(1).spawnSequence, 15u);
}

TEST(ParticleStepPlannerTest, TheFirstStepSpawnsBurstsOnly) {
    Planning planner;
    ParticleEmitterSubmission submission = running(1, 1000.0f);
    submission.burstSerial = 1;
    submission.burstCount = 3;
    planner.submit(submission);
    const Vorel::ParticleStep step = planner.step(50.0, noLimit);
    // There is no earlier step to measure from, so even a rate of 1000 yields nothing, while a
    // burst does not depend on time.
    EXPECT_EQ(step.dt, 0.0);
    ASSERT_EQ(step.commands.size(), 1u);
    EXPECT_EQ(step.commands[0].emitterCountChannel[2], 3u);
}

TEST(ParticleStepPlannerTest, RequestsActOncePerSerialAndTheLaterSubmissionOfAFrameCounts) {
    Planning planner;
    planner.submit(bursting(4, 1, 5));
    ParticleEmitterSubmission later = bursting(4, 2, 3);
    later.clearSerial = 1;
    // Replaces the first submission, so the burst of 5 is lost and not added to the 3.
    planner.submit(later);
    Vorel::ParticleStep step = planner.step(1.0, noLimit);
    EXPECT_EQ(countsOf(step), (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{4, 3}}));
    EXPECT_EQ(std::vector<std::uint64_t>(step.clears.begin(), step.clears.end()),
              std::vector<std::uint64_t>{4});
    // The same serials again: nothing.
    planner.submit(later);
    // The cursor remembers the last serial acted on, so submitting an emitter every frame does not
    // repeat its burst or clear.
    step = planner.step(1.1, noLimit);
    EXPECT_TRUE(step.commands.empty());
    EXPECT_TRUE(step.clears.empty());
}

TEST(ParticleStepPlannerTest, CommandsGoInAscendingIdAndThoseBeyondTheLimitAreDropped) {
    Planning planner;
    // Submitted out of order. The low half of 2^40 + 2 is also 2, so sorting by the low 32 bits
    // alone would put it before 5.
    for (const std::uint64_t id : {9ull, (1ull << 40) + 2, 5ull, 2ull})
        planner.submit(bursting(id, 1, 4));
    const Vorel::ParticleStep step = planner.step(1.0, 2);
    EXPECT_EQ(countsOf(step),
              (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{2, 4}, {5, 4}}));
    // A dropped command's cursor has advanced all the same.
    EXPECT_EQ(planner.cursor(9).spawnSequence, 4u);
    // The serial counts as handled, so the dropped burst is lost and does not come back in a later
    // step.
    EXPECT_EQ(planner.cursor(9).lastBurstSerial, 1u);
}

TEST(ParticleStepPlannerTest, AVisualConfigurationIsKnownWhileItsEmitterIsDrawnEveryStep) {
    Planning planner;
    ParticleEmitterSubmission submission = emitter(1);
    submission.visual = std::make_shared<const Vorel::ParticleVisualConfig>();
    // Equal in content to the submitted one but a separate object: the planner goes by the
    // pointer, not by the values.
    const auto other = std::make_shared<const Vorel::ParticleVisualConfig>();
    // Nothing is known until a step has taken the submission.
    EXPECT_FALSE(planner.planner.hasVisual(1, submission.visual));
    planner.submit(submission);
    planner.step(1.0, noLimit);
    EXPECT_TRUE(planner.planner.hasVisual(1, submission.visual));
    EXPECT_FALSE(planner.planner.hasVisual(1, other));
    EXPECT_FALSE(planner.planner.hasVisual(2, submission.visual));
    // A step without it: it may have changed unseen.
    planner.step(1.1, noLimit);
    EXPECT_FALSE(planner.planner.hasVisual(1, submission.visual));
}

TEST(ParticleStepPlannerTest, ACommandCarriesTheEmittersPlaceAndStateInTheWorldMatrixSpace) {
    Planning planner;
    // Past 32 bits, so the command has to carry both halves: 7 low and 1 high.
    planner.cursor(3).spawnSequence = (1ull << 32) + 7;
    planner.cursor(3).frameOffset = 12;
    planner.cursor(3).frameCount = 4;
    planner.cursor(3).frameMode = 2;
    ParticleEmitterSubmission submission = bursting(3, 1, 2);
    submission.config.channel = Vorel::ParticleChannel::Overlay;
    submission.config.seed = 99;
    submission.config.direction = {1.0f, 0.0f};
    submission.config.shape.offset = {1.0f, 0.0f};
    submission.config.shape.type = 4;
    // Turned a quarter clockwise on screen (x to y), doubled, and moved by (100, 50).
    submission.worldMatrix = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(100, 50, 0)),
                                         glm::half_pi<float>(), glm::vec3(0, 0, 1)) *
                             glm::scale(glm::mat4(1.0f), glm::vec3(2, 2, 1));
    planner.submit(submission);
    const Vorel::ParticleStep step = planner.step(1.0, noLimit);
    ASSERT_EQ(step.commands.size(), 1u);
    const auto& command = step.commands[0];
    // Id low, id high, count, channel; Overlay is 1.
    EXPECT_EQ(command.emitterCountChannel, (std::array<std::uint32_t, 4>{3, 0, 2, 1}));
    EXPECT_EQ(command.seedSequence, (std::array<std::uint32_t, 4>{99, 7, 1, 0}));
    EXPECT_NEAR(command.originDirection.x, 100.0f, 1e-4f);
    // The offset (1, 0) is doubled, turned to (0, 2) and moved by (100, 50), which gives (100,
    // 52).
    EXPECT_NEAR(command.originDirection.y, 52.0f, 1e-4f);
    EXPECT_NEAR(command.originDirection.z, 0.0f, 1e-6f);
    // The direction is turned but keeps length 1, while the shape axes below carry the scale of 2.
    // The small tolerances allow for the float quarter turn.
    EXPECT_NEAR(command.originDirection.w, 1.0f, 1e-6f);
    EXPECT_NEAR(command.shapeAxisX.y, 2.0f, 1e-6f);
    EXPECT_NEAR(command.shapeAxisY.x, -2.0f, 1e-6f);
    EXPECT_EQ(command.visual, (std::array<std::uint32_t, 4>{12, 4, 2, 0}));
    // Without a profile slot the emitter draws with slot 0's.
    EXPECT_EQ(command.shapeProfile, (std::array<std::uint32_t, 4>{4, 0, 0, 0}));
    // The command holds the sequence from before the burst, and the cursor then moves on by its
    // two particles.
    EXPECT_EQ(planner.cursor(3).spawnSequence, (1ull << 32) + 9);
}

TEST(ParticleStepPlannerTest, FramesAreNeededUntilTheLastParticleHasAgedOut) {
    struct Case {
        const char* name;
        double stepSeconds;
        // Steps after the burst while frames are still needed.
        int stepsNeeded;
    };
    // Lifetime 1: at 1/16 s a step it dies in the sixteenth step. At 0.5 s a
    // step it ages only 0.1 a step, so it dies in the tenth. One more frame
    // follows, which the margin for the GPU's float ages allows.
    const Case cases[] = {{"smooth", 0.0625, 17}, {"stalled", 0.5, 11}};
    for (const Case& each : cases) {
        Planning planner;
        // A late start: floats near 1e7 are a whole second apart, so ages worked out from a float
        // of this time would be wrong.
        double now = 1e7;
        planner.submit(bursting(1, 1, 1));
        // A waiting burst asks for a frame before any step has run.
        EXPECT_TRUE(planner.needsFrame()) << each.name;
        // This first step has no length, so the particle starts at age 0 and only the steps in the
        // loop age it.
        planner.step(now, noLimit);
        int steps = 0;
        // The bound ends the loop if the planner never stops asking for frames.
        while (planner.needsFrame() && steps < 100) {
            now += each.stepSeconds;
            planner.step(now, noLimit);
            ++steps;
        }
        EXPECT_EQ(steps, each.stepsNeeded) << each.name;
    }
}

TEST(ParticleStepPlannerTest, ARunningEmitterKeepsFramesComingAndItsTimeStaysPrecise) {
    Planning planner;
    // A hundred days into the process: a float of the engine time would step by seconds.
    const double start = 100.0 * 86400.0;
    // At rate 0 nothing is ever spawned, so it is the running flag alone that asks for frames.
    planner.submit(running(1, 0.0f));
    // Shader time counts from the first step, which keeps it small enough for a float.
    EXPECT_EQ(planner.step(start, noLimit).shaderTime, 0.0f);
    EXPECT_TRUE(planner.needsFrame());
    planner.submit(running(1, 0.0f));
    const Vorel::ParticleStep step = planner.step(start + 0.016, noLimit);
    EXPECT_NEAR(step.shaderTime, 0.016f, 1e-6f);
    EXPECT_NEAR(step.agingDt, 0.016f, 1e-6f);
    // Not drawn: no longer running.
    planner.step(start + 0.032, noLimit);
    EXPECT_FALSE(planner.needsFrame());
}

} // namespace

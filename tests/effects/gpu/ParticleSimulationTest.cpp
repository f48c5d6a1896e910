/*
 * Runs the particle simulation on the GPU one step at a time and compares the pool it leaves with
 * values worked out on the CPU. A test brings the backend up, submits emitters, calls stepAt and
 * inspects the returned pool, whose live records the helpers group by emitter id. Step length is
 * the difference between the times passed to stepAt, so those times must grow within a test.
 * Reference functions repeat the spawn randomness and noise arithmetic, so a change to that
 * arithmetic on one side has to be made on the other.
 */
#include "RendererFixture.h"
#include "effects/ParticleBackend.h"
#include "effects/ParticleStepPlanner.h"
#include "renderer/OneShotCommands.h"
#include "scene/ParticleEmitter.h"

#include <cmath>
#include <glm/common.hpp>
#include <glm/vec2.hpp>
#include <map>
#include <vector>

namespace ParticleSimulationTest {

using Vorel::ParticleChannel;
using Vorel::ParticleEmitterSubmission;
using Vorel::ParticlePoolContents;
using Vorel::ParticleRecord;

// A burst of 300 overfills this pool, while the tests that count free slots otherwise keep at most
// 20 particles alive and never meet the limit.
constexpr std::uint32_t smallPool = 256;

// Both lifetime values are ten seconds, so particles outlive the fraction of a second a test
// simulates unless the test shortens them.
ParticleEmitterSubmission emitter(std::uint64_t id,
                                  ParticleChannel channel = ParticleChannel::Overlay) {
    ParticleEmitterSubmission submission;
    submission.emitterId = id;
    submission.config.channel = channel;
    submission.config.lifetime = {10.0f, 10.0f};
    return submission;
}

// The serial is what fires a burst: submitting the same serial again spawns nothing more, so a
// test can resubmit an emitter to keep it current and raise the serial when it wants new
// particles.
ParticleEmitterSubmission bursting(std::uint64_t id, std::uint64_t serial, std::uint32_t count,
                                   ParticleChannel channel = ParticleChannel::Overlay) {
    ParticleEmitterSubmission submission = emitter(id, channel);
    submission.burstSerial = serial;
    submission.burstCount = count;
    return submission;
}

// The id is stored as two 32-bit words, low word first. The high word is widened before the shift,
// because shifting a 32-bit value by 32 is undefined.
std::uint64_t idOf(const ParticleRecord& particle) {
    return particle.metadata[0] | (static_cast<std::uint64_t>(particle.metadata[1]) << 32);
}

// Live particles by emitter id.
std::map<std::uint64_t, std::vector<ParticleRecord>>
aliveByEmitter(const ParticlePoolContents& pool) {
    // Dead slots stay in the pool's array and are told apart only by their state word. An emitter
    // with nothing alive gets no key at all, so count gives 0 and at throws, which fails the test.
    std::map<std::uint64_t, std::vector<ParticleRecord>> alive;
    for (const ParticleRecord& particle : pool.particles)
        if (particle.metadata[3] == 1)
            alive[idOf(particle)].push_back(particle);
    return alive;
}

// Gives 0 for an emitter without live particles, where at on the map would throw.
std::size_t aliveOf(const ParticlePoolContents& pool, std::uint64_t id) {
    const auto alive = aliveByEmitter(pool);
    const auto found = alive.find(id);
    return found == alive.end() ? 0 : found->second.size();
}

// Scales a 32-bit hash by 2^-32, so 0x80000000 becomes 0.5. The lane picks separate numbers for
// the same particle; seed, sequence and lane together fix the result, which lets a test recompute
// what a particle drew.
float random01(std::uint32_t seed, std::uint64_t sequence, std::uint32_t lane) {
    return static_cast<float>(Vorel::ParticleStepPlanner::spawnHash(seed, sequence, lane)) *
           0x1p-32f;
}

// Relies on unsigned multiplication wrapping modulo 2^32. Each step maps 0 to 0, so an input of 0
// hashes to 0, which the noise grid turns into its lowest value, -1.
std::uint32_t lowbias32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    return x ^ (x >> 16);
}

// Value noise as the noise field is defined: a hashed value in [-1, 1) at
// every integer point, blended smoothly between them.
float valueNoise(glm::vec2 p, std::uint32_t seed) {
    // Floor rather than truncation keeps the fraction in [0, 1) for negative coordinates: -4.625
    // lies in cell -5 with fraction 0.375.
    const glm::vec2 cell = glm::floor(p);
    glm::vec2 f = p - cell;
    // Smooths the fraction so that the blend has zero slope at the grid points and cells join
    // without a crease. A fraction of 0.25 becomes 0.0625 * 2.5 = 0.15625, and 0.5 stays 0.5.
    f = f * f * (3.0f - 2.0f * f);
    const auto grid = [&](float dx, float dy) {
        // Goes through a signed integer because converting a negative float straight to unsigned
        // is undefined. Cell -5 becomes 0xFFFFFFFB, the same bits as its signed form.
        const auto x = static_cast<std::uint32_t>(static_cast<std::int32_t>(cell.x + dx));
        const auto y = static_cast<std::uint32_t>(static_cast<std::int32_t>(cell.y + dy));
        // Different multipliers for x and y keep mirrored points such as (1, 2) and (2, 1) from
        // sharing a hash input. Scaling by 2^-31 and subtracting 1 sends 0 to -1 and 0x80000000 to
        // 0.
        return static_cast<float>(lowbias32(seed ^ (x * 0x8DA6B343u) ^ (y * 0xD8163841u))) *
                   0x1p-31f -
               1.0f;
    };
    const float bottom = glm::mix(grid(0, 0), grid(1, 0), f.x);
    const float top = glm::mix(grid(0, 1), grid(1, 1), f.x);
    return glm::mix(bottom, top, f.y);
}

// The window's particle backend on lavapipe, stepped one recorded step at a
// time and read back after each.
class ParticleSimulationTest : public TeskTest::RendererFixture {
protected:
    void bringUp(std::uint32_t capacity) {
        openWindow();
        // The capacity is configured before initialize, since that is where the backend comes up.
        renderer_->set_particle_system_config({capacity});
        ASSERT_TRUE(initialize().ok());
        backend_ = dynamic_cast<Vorel::ParticleBackend*>(renderer_->particle_backend.get());
        ASSERT_NE(backend_, nullptr);
    }

    void submit(const ParticleEmitterSubmission& submission) { backend_->submit(submission); }

    // Records the step at `now`, runs it and reads the pool.
    ParticlePoolContents stepAt(double now) {
        {
            // The inner scope ends the command object before the pool is read, and submitAndWait
            // makes sure the GPU has finished the step by then.
            vk::OneShotCommands commands(*renderer_->frame_backend,
                                         renderer_->window_backend->device,
                                         renderer_->window_backend->queue);
            EXPECT_TRUE(backend_->recordSimulation(commands.buffer(), frameIndex_++, now));
            commands.submitAndWait();
        }
        ParticlePoolContents pool = backend_->readPool();
        EXPECT_EQ(pool.particles.size(), backend_->capacity());
        return pool;
    }

    // Points into the renderer, which owns the backend; null until bringUp has run.
    Vorel::ParticleBackend* backend_ = nullptr;
    // Goes up by one per recorded step, so consecutive steps carry consecutive frame indices.
    std::uint32_t frameIndex_ = 0;
};

TEST_F(ParticleSimulationTest, RatesBurstsAndLifetimesDecideWhatLives) {
    bringUp(smallPool);
    ParticleEmitterSubmission rated = bursting(1, 1, 4);
    rated.running = true;
    rated.config.rate = 10.0f;
    ParticleEmitterSubmission shortLived = bursting(2, 1, 3);
    shortLived.config.lifetime = {0.01f, 0.01f};
    submit(rated);
    submit(shortLived);
    // Two submissions of one emitter in a frame: the later one counts.
    submit(bursting(3, 1, 5));
    submit(bursting(3, 2, 2));
    ParticlePoolContents pool = stepAt(100.0);
    // The first step spawns the bursts only; a particle is drawn at its birth.
    EXPECT_EQ(aliveOf(pool, 1), 4u);
    EXPECT_EQ(aliveOf(pool, 2), 3u);
    EXPECT_EQ(aliveOf(pool, 3), 2u);
    // The three bursts give 4 + 3 + 2 = 9 live overlay particles. The indirect arguments repeat
    // that count, and counters[0] holds the free slots that remain.
    EXPECT_EQ(pool.counters[2], 9u);
    EXPECT_EQ(pool.indirect[4], 6u);
    EXPECT_EQ(pool.indirect[5], 9u);
    EXPECT_EQ(pool.counters[0], smallPool - 9);

    submit(rated);
    pool = stepAt(100.25);
    // A rate of 10 over 0.25 s yields 2.5 particles: two spawn now and the half is carried over.
    // The next quarter second then yields 3, which takes the emitter from 4 to 6 to 9. The burst
    // does not repeat, because its serial is still 1.
    EXPECT_EQ(aliveOf(pool, 1), 6u);
    // Lifetime shorter than the step: gone at its first update.
    EXPECT_EQ(aliveOf(pool, 2), 0u);
    submit(rated);
    pool = stepAt(100.5);
    EXPECT_EQ(aliveOf(pool, 1), 9u);
    // Nine from the rated emitter and the two of emitter 3, which live on although it is not
    // submitted again.
    EXPECT_EQ(pool.counters[2], 11u);
    EXPECT_EQ(pool.counters[0], smallPool - 11);
}

TEST_F(ParticleSimulationTest, AClearKillsExactlyItsEmittersParticlesBeforeTheFramesBurst) {
    bringUp(smallPool);
    submit(bursting(1, 1, 5, ParticleChannel::World));
    submit(bursting(2, 1, 5));
    submit(bursting(3, 1, 5));
    submit(bursting(1ull << 32, 1, 5, ParticleChannel::World));
    stepAt(1.0);
    // The burst serial stays at 1 while the clear serial moves, so this emitter loses its five
    // particles and gets none back.
    ParticleEmitterSubmission world = bursting(1, 1, 5, ParticleChannel::World);
    world.clearSerial = 1;
    // Clear and burst both change in one submission. Four survivors show that the clear ran first:
    // the other order would leave none.
    ParticleEmitterSubmission overlay = bursting(2, 2, 4);
    overlay.clearSerial = 1;
    submit(world);
    submit(overlay);
    const ParticlePoolContents pool = stepAt(1.05);
    const auto alive = aliveByEmitter(pool);
    EXPECT_EQ(alive.count(1), 0u);
    // Emitter 2's older particles would have an age of 0.05 by now, so an age of 0 proves that
    // these four were born in this step.
    ASSERT_EQ(alive.at(2).size(), 4u);
    for (const ParticleRecord& particle : alive.at(2))
        EXPECT_EQ(particle.positionAge.z, 0.0f) << "a particle from before the clear";
    EXPECT_EQ(alive.at(3).size(), 5u);
    // Same low half, other emitter.
    EXPECT_EQ(alive.at(1ull << 32).size(), 5u);
    // Live particles are counted per channel: the world channel keeps 5, the overlay channel has 4
    // + 5 = 9, and together they leave 256 - 14 slots free.
    EXPECT_EQ(pool.counters[1], 5u);
    EXPECT_EQ(pool.counters[2], 9u);
    EXPECT_EQ(pool.counters[0], smallPool - 14);
}

TEST_F(ParticleSimulationTest, AFullPoolSpawnsWhatFitsAndFramesEndWithTheLastParticle) {
    bringUp(smallPool);
    // Asks for 300 particles where 256 fit; the 44 left over are dropped, not spawned later.
    ParticleEmitterSubmission flood = bursting(1, 1, smallPool + 44);
    flood.config.lifetime = {0.15f, 0.15f};
    submit(flood);
    ParticlePoolContents pool = stepAt(5.0);
    EXPECT_EQ(aliveOf(pool, 1), smallPool);
    EXPECT_EQ(pool.counters[0], 0u);
    EXPECT_TRUE(backend_->needsFrame(5.0));
    // At an age of 0.1 the particles are still within their 0.15 lifetime, so the pool stays full.
    pool = stepAt(5.1);
    EXPECT_EQ(aliveOf(pool, 1), smallPool);
    // They die in this step, and their slots serve the new burst.
    flood.burstSerial = 2;
    flood.burstCount = 10;
    submit(flood);
    // The old particles reach an age of 0.2 and die. Their slots must be freed before the spawn
    // within the same step, or the burst of ten would find the pool full.
    pool = stepAt(5.2);
    EXPECT_EQ(aliveOf(pool, 1), 10u);
    EXPECT_EQ(pool.counters[0], smallPool - 10);
    double now = 5.2;
    int steps = 0;
    // The step limit makes a backend that never stops asking for frames fail the check below
    // instead of hanging the test.
    while (backend_->needsFrame(now) && steps < 10) {
        now += 0.05;
        pool = stepAt(now);
        ++steps;
    }
    EXPECT_FALSE(backend_->needsFrame(now));
    // Once no frame is needed the pool must really be empty, with all 256 slots free again, or
    // particles would stay frozen on screen.
    EXPECT_EQ(aliveOf(pool, 1), 0u);
    EXPECT_EQ(pool.counters[0], smallPool);
}

TEST_F(ParticleSimulationTest, AnEmitterWithoutAProfileSlotSpawnsWithSlotZero) {
    bringUp(smallPool);
    // These emitters are submitted first and take up the profile slots. They have no burst, so the
    // three particles checked below are the only ones expected.
    for (std::uint64_t id = 1; id <= Vorel::ParticleProfileTable::slotCount; ++id)
        submit(emitter(id));
    submit(bursting(5000, 1, 3));
    const ParticlePoolContents pool = stepAt(1.0);
    const auto alive = aliveByEmitter(pool);
    ASSERT_EQ(alive.at(5000).size(), 3u);
    for (const ParticleRecord& particle : alive.at(5000))
        EXPECT_EQ(particle.profile[0], 0u);
}

TEST_F(ParticleSimulationTest, SpawnPlacesAndDirectionsMatchTheShapeReference) {
    // Six shapes times five direction modes times twelve particles make 360, more than the small
    // pool holds.
    bringUp(1024);
    struct Shape {
        std::uint32_t type;
        Point size;
        float innerRadius;
        float arcStart;
        float arcAngle;
    };
    const Shape shapes[] = {
        {0, {0, 0}, 0, 0, 6.2831855f},   {1, {40, 10}, 0, 0, 6.2831855f},
        {2, {30, 20}, 0, 0, 6.2831855f}, {3, {2, 1}, 0, 0, 6.2831855f},
        {4, {25, 15}, 0.4f, 1.0f, 3.0f}, {5, {25, 15}, 0, -0.5f, 6.2831855f},
    };
    constexpr std::uint32_t perEmitter = 12;
    std::map<std::uint64_t, ParticleEmitterSubmission> submitted;
    std::uint64_t id = 1;
    for (const Shape& shape : shapes) {
        for (std::uint32_t mode = 0; mode <= 4; ++mode) {
            ParticleEmitterSubmission submission = bursting(id, 1, perEmitter);
            // A seed of its own for each emitter keeps the shapes from being tested with identical
            // random numbers.
            submission.config.seed = 1234u * static_cast<std::uint32_t>(id);
            // With a speed of exactly 1 the velocity equals the direction, so the two can be
            // compared directly.
            submission.config.speed = {1.0f, 1.0f};
            submission.config.direction = {0.6f, 0.8f};
            submission.config.shape.type = shape.type;
            submission.config.shape.directionMode = mode;
            submission.config.shape.offset = {3.0f, -2.0f};
            submission.config.shape.size = shape.size;
            submission.config.shape.innerRadius = shape.innerRadius;
            submission.config.shape.arcStart = shape.arcStart;
            submission.config.shape.arcAngle = shape.arcAngle;
            submit(submission);
            submitted[id++] = submission;
        }
    }
    // One step only: particles are at age 0 and have not yet moved from where they spawned.
    const auto alive = aliveByEmitter(stepAt(1.0));
    for (const auto& [emitterId, submission] : submitted) {
        const Vorel::ParticleShapeConfig& shape = submission.config.shape;
        ASSERT_EQ(alive.at(emitterId).size(), perEmitter) << emitterId;
        for (const ParticleRecord& particle : alive.at(emitterId)) {
            // The spawn sequence number travels in the record as two words, low word first. With
            // the emitter's seed it is enough to recompute the particle's draws.
            const std::uint64_t sequence =
                particle.profile[1] | (static_cast<std::uint64_t>(particle.profile[2]) << 32);
            const std::uint32_t seed = submission.config.seed;
            // Lanes 16 and 17 must be the ones the simulation draws its shape numbers from; with
            // other lanes the sampler would place the particle elsewhere.
            const Vorel::ParticleShapeSample expected = Vorel::ParticleEmitter::sampleShape(
                shape, submission.config.direction, random01(seed, sequence, 16),
                random01(seed, sequence, 17), 0.0f);
            const std::string where = "shape " + std::to_string(shape.type) + " mode " +
                                      std::to_string(shape.directionMode);
            EXPECT_NEAR(particle.positionAge.x, expected.position.x, 1e-3f) << where;
            EXPECT_NEAR(particle.positionAge.y, expected.position.y, 1e-3f) << where;
            EXPECT_NEAR(particle.velocityLife.x, expected.direction.x, 1e-4f) << where;
            EXPECT_NEAR(particle.velocityLife.y, expected.direction.y, 1e-4f) << where;
        }
    }
}

} // namespace ParticleSimulationTest

namespace ParticleSimulationTest {

TEST_F(ParticleSimulationTest, OneOctaveOfNoiseIsPlainValueNoiseAndMoreAreWeighedByHalves) {
    bringUp(smallPool);
    // The negative y takes the noise lookup below zero, where a truncating floor or a wrong
    // integer conversion would show.
    const glm::vec2 birth{37.25f, -12.5f};
    const auto noisy = [&](std::uint64_t id, std::uint32_t octaves) {
        ParticleEmitterSubmission submission = bursting(id, 1, 1);
        submission.config.shape.offset = {birth.x, birth.y};
        submission.config.noiseEnabled = true;
        submission.config.noiseSeed = 77;
        submission.config.noiseStrength = {10.0f, 20.0f};
        submission.config.noiseFrequency = 0.37f;
        submission.config.noiseOctaves = octaves;
        return submission;
    };
    submit(noisy(1, 1));
    submit(noisy(2, 2));
    // The first step only gives birth to the particles. The same emitters are then submitted again
    // with an unchanged serial, so the second step moves them without spawning more.
    stepAt(3.0);
    submit(noisy(1, 1));
    submit(noisy(2, 2));
    const auto alive = aliveByEmitter(stepAt(3.05));
    for (const std::uint64_t id : {1ull, 2ull}) {
        const ParticleRecord& particle = alive.at(id).at(0);
        // Each particle has noise seeds of its own: the low word of its sequence number goes into
        // the x seed and the high word into the y seed.
        const std::uint32_t seedX = 77u ^ particle.profile[1];
        const std::uint32_t seedY = 77u ^ particle.profile[2];
        // The birth point gives field coordinates of 37.25 * 0.37 = 13.7825 and -12.5 * 0.37 =
        // -4.625. The offsets added below make the two axes sample different places in the field.
        const glm::vec2 field = birth * 0.37f;
        glm::vec2 noise{valueNoise(field + glm::vec2(17, 3), seedX),
                        valueNoise(field + glm::vec2(5, 29), seedY)};
        if (id == 2) {
            // The second octave doubles the coordinates, offsets included, so (17, 3) becomes (34,
            // 6), and moves the seed by 1013. The weights 0.5 and 0.25 are divided by their sum,
            // 0.75, which keeps the result in the range of a single octave.
            noise = (noise * 0.5f +
                     glm::vec2(valueNoise(2.0f * field + glm::vec2(34, 6), seedX + 1013),
                               valueNoise(2.0f * field + glm::vec2(10, 58), seedY + 1013)) *
                         0.25f) /
                    0.75f;
        }
        // Born still: one step of the noise's acceleration is all it moves by.
        const glm::vec2 expected = noise * glm::vec2(10.0f, 20.0f) * 0.05f;
        EXPECT_NEAR(particle.velocityLife.x, expected.x, 1e-4f) << "octaves " << id;
        EXPECT_NEAR(particle.velocityLife.y, expected.y, 1e-4f) << "octaves " << id;
        // Guards against a reference of zero, which a simulation that ignores noise would also
        // match.
        EXPECT_NE(expected.x, 0.0f);
    }
}

} // namespace ParticleSimulationTest

/*
 * Collects emitter submissions during a frame and turns them into one step of clears and spawn
 * commands. submit stores or replaces an entry and marks it pending; step advances the clocks,
 * plans each pending entry against its cursor and drops the entries that were not submitted again.
 * Cursors live outside the planner and remember the serials, spawn sequence and spawn fraction
 * between steps. needsFrame reads the state that submit and step leave behind.
 */
#include "effects/ParticleStepPlanner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

namespace Vorel {

namespace {

using ParticleGpuLayout::SpawnCommand;

// Low half first: 0x0000000100000002 becomes {2, 1}.
std::array<std::uint32_t, 2> halvesOf(std::uint64_t value) {
    return {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
}

// The configured direction carried into the space the world matrix maps to.
glm::vec2 worldDirection(const glm::mat4& world, Point direction) {
    // Uses only the matrix's first two columns, so translation has no effect on a direction, and
    // normalizing removes the scale.
    const glm::vec2 turned = glm::vec2(world[0]) * direction.x + glm::vec2(world[1]) * direction.y;
    // A zero direction or a collapsed matrix gives a vector too short to normalize; the configured
    // direction is then used as it is.
    if (glm::dot(turned, turned) > 1e-12f)
        return glm::normalize(turned);
    return {direction.x, direction.y};
}

SpawnCommand spawnCommandFor(const ParticleEmitterSubmission& submission,
                             const ParticleEmitterCursor& cursor, std::uint32_t count) {
    const ParticleEmitterConfig& config = submission.config;
    const ParticleShapeConfig& shape = config.shape;
    const glm::mat4& world = submission.worldMatrix;
    const auto [idLo, idHi] = halvesOf(submission.emitterId);
    const auto [sequenceLo, sequenceHi] = halvesOf(cursor.spawnSequence);
    // The w of 1 lets the matrix's translation move the shape offset, unlike the direction below.
    const glm::vec4 origin = world * glm::vec4(shape.offset.x, shape.offset.y, 0.0f, 1.0f);
    const glm::vec2 direction = worldDirection(world, config.direction);
    SpawnCommand command;
    command.emitterCountChannel = {idLo, idHi, count, static_cast<std::uint32_t>(config.channel)};
    command.seedSequence = {config.seed, sequenceLo, sequenceHi, 0};
    command.originDirection = {origin.x, origin.y, direction.x, direction.y};
    command.coneSpeed = {config.coneAngle, config.speed.min, config.speed.max, 0.0f};
    command.lifetimeStartSize = {config.lifetime.min, config.lifetime.max, config.startSize.min,
                                 config.startSize.max};
    command.endSizeRotation = {config.endSize.min, config.endSize.max, config.initialRotation.min,
                               config.initialRotation.max};
    command.angularAcceleration = {config.angularVelocity.min, config.angularVelocity.max,
                                   config.acceleration.x, config.acceleration.y};
    command.startColourMin = config.startColourMin;
    command.startColourMax = config.startColourMax;
    command.endColourMin = config.endColourMin;
    command.endColourMax = config.endColourMax;
    command.visual = {cursor.frameOffset, cursor.frameCount, cursor.frameMode,
                      cursor.frameParameter};
    // A negative profile slot becomes 0 here; the cast alone would turn -1 into 4294967295.
    command.shapeProfile = {shape.type, shape.directionMode,
                            static_cast<std::uint32_t>(std::max(cursor.profileSlot, 0)), 0};
    // The axes keep the matrix's scale, which the normalized direction has lost.
    command.shapeAxisX = {world[0].x, world[0].y, 0.0f, 0.0f};
    command.shapeAxisY = {world[1].x, world[1].y, 0.0f, 0.0f};
    command.shapeParams = {shape.size.x, shape.size.y, shape.innerRadius, shape.arcStart};
    command.shapeMore = {shape.arcAngle, shape.positionJitter.x, shape.positionJitter.y, 0.0f};
    command.velocityJitter = {config.velocityJitterMin.x, config.velocityJitterMin.y,
                              config.velocityJitterMax.x, config.velocityJitterMax.y};
    return command;
}

// The first four steps of the lowbias32 hash; the last (x ^= x >> 16) is
// left to the caller.
std::uint32_t mixedWithoutLastShift(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    return x;
}

std::uint32_t lowbias32(std::uint32_t x) {
    x = mixedWithoutLastShift(x);
    return x ^ (x >> 16);
}

} // namespace

void ParticleStepPlanner::submit(const ParticleEmitterSubmission& submission) {
    // Creates the entry on an emitter's first submission and reuses it afterwards. The count rises
    // only when the entry was not yet pending, so submitting twice between steps counts once.
    Entry& entry = entries_[submission.emitterId];
    entry.submission = submission;
    if (!entry.pending)
        ++pendingCount_;
    entry.pending = true;
}

bool ParticleStepPlanner::hasVisual(
    std::uint64_t emitterId, const std::shared_ptr<const ParticleVisualConfig>& visual) const {
    const auto found = entries_.find(emitterId);
    return found != entries_.end() && found->second.submission.visual == visual;
}

ParticleStep ParticleStepPlanner::step(double now, ParticleEmitterCursors& cursors,
                                       std::uint32_t commandLimit) {
    ParticleStep step;
    // A negative lastStepTime_ means that no step has run, so now must not be negative. The first
    // step keeps dt at 0: rates spawn nothing in it, but bursts still do.
    if (lastStepTime_ < 0.0)
        firstStepTime_ = now;
    else
        step.dt = std::max(0.0, now - lastStepTime_);
    lastStepTime_ = now;
    step.agingDt = static_cast<float>(std::min(step.dt, maxParticleStep));
    step.shaderTime = static_cast<float>(now - firstStepTime_);
    // Advanced before any planning, so that plan dates new particles from this step's clock. A
    // pause of 5 seconds adds only 0.1 here, while dt stays 5.
    agedTime_ += std::min(step.dt, maxParticleStep);
    anyRunning_ = false;
    clears_.clear();
    commands_.clear();
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.pending) {
            // Not drawn since the last step: its copy is no longer needed.
            it = entries_.erase(it);
            continue;
        }
        const ParticleEmitterSubmission& submission = it->second.submission;
        // An emitter without a cursor adds no clear or command, but its submission still counts as
        // handled.
        if (ParticleEmitterCursor* cursor = cursors.find(submission.emitterId))
            plan(submission, *cursor, step);
        it->second.pending = false;
        ++it;
    }
    pendingCount_ = 0;
    // Trimming comes after planning, so the cursors have already moved past the dropped spawns,
    // which are not retried. Clears are not limited.
    if (commands_.size() > commandLimit)
        commands_.resize(commandLimit);
    // The spans are taken only once both vectors are final, since growing or trimming them earlier
    // would leave a span stale.
    step.clears = clears_;
    step.commands = commands_;
    return step;
}

void ParticleStepPlanner::plan(const ParticleEmitterSubmission& submission,
                               ParticleEmitterCursor& state, const ParticleStep& step) {
    anyRunning_ = anyRunning_ || submission.running;
    // Comparing serials makes a clear or burst happen once, however many steps submit the same
    // serial.
    if (submission.clearSerial != state.lastClearSerial) {
        state.lastClearSerial = submission.clearSerial;
        clears_.push_back(submission.emitterId);
    }
    // A stopped emitter leaves its accumulator alone, so the fraction is still there when it runs
    // again.
    std::uint64_t count =
        submission.running ? accumulateRate(submission.config.rate, step.dt, state.spawnAccumulator)
                           : 0;
    if (submission.burstSerial != state.lastBurstSerial) {
        state.lastBurstSerial = submission.burstSerial;
        count += submission.burstCount;
    }
    if (count == 0)
        return;
    // At clock 2.0 with a longest lifetime of 1.5 this becomes 3.5. The maximum keeps a later end
    // set by earlier, longer-lived particles.
    state.aliveUntil = std::max(state.aliveUntil, agedTime_ + submission.config.lifetime.max);
    aliveUntil_ = std::max(aliveUntil_, state.aliveUntil);
    const auto spawned = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
    // The command takes the sequence before it advances: at 10 with 5 spawned it carries 10, and
    // the next command starts at 15.
    commands_.push_back(spawnCommandFor(submission, state, spawned));
    state.spawnSequence += spawned;
}

// Before the first spawn aliveUntil_ is -1, so the last test is false and an idle planner asks for
// no frames.
bool ParticleStepPlanner::needsFrame() const {
    return pendingCount_ > 0 || anyRunning_ || agedTime_ < aliveUntil_ + agingMargin;
}

// At rate 30, dt 0.05 and 0.25 carried over, the total is 1.75: it returns 1 and leaves 0.75. A
// rejected rate or dt leaves the accumulator unchanged.
std::uint64_t ParticleStepPlanner::accumulateRate(float rate, double dt, double& accumulator) {
    const double perSecond = rate;
    if (!std::isfinite(perSecond) || perSecond <= 0.0 || !std::isfinite(dt) || dt <= 0.0)
        return 0;
    // At most the largest double below 2^64, which is more than any pool holds.
    const double total = std::min(perSecond * dt + accumulator, 18446744073709549568.0);
    const double whole = std::floor(total);
    accumulator = total - whole;
    return static_cast<std::uint64_t>(whole);
}

std::uint32_t ParticleStepPlanner::spawnHash(std::uint32_t seed, std::uint64_t sequence,
                                             std::uint32_t lane) {
    const std::uint32_t x =
        mixedWithoutLastShift(static_cast<std::uint32_t>(sequence) + lane * 0x9E3779B9u);
    // These lines are mixedWithoutLastShift written out for the high half, its first shift folded
    // into the xor. A sequence below 2^32 makes y 0, so only the low half, lane and seed count.
    std::uint32_t y = static_cast<std::uint32_t>((sequence >> 32) ^ (sequence >> 48)) * 0x7FEB352Du;
    y ^= y >> 15;
    y *= 0x846CA68Bu;
    return lowbias32(x ^ (x >> 16) ^ y ^ (y >> 16) ^ seed);
}

} // namespace Vorel

#pragma once

#include "effects/ParticleEmitterCursors.h"
#include "effects/ParticleGpuLayout.h"
#include "renderer/ParticleEmitterSubmission.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace Vorel {

// What one simulation step does: how far particles age, which emitters are
// cleared (in order) and which spawn.
struct ParticleStep {
    // Seconds since the previous step, unclamped; rates spawn by it.
    double dt = 0.0;
    // What particles age by: at most maxParticleStep, so a long pause does
    // not move them far.
    float agingDt = 0.0f;
    // Seconds since the first step: small, so a float keeps its precision
    // for the noise field however long the process runs.
    float shaderTime = 0.0f;
    std::span<const std::uint64_t> clears;
    std::span<const ParticleGpuLayout::SpawnCommand> commands;
};

// The CPU half of the particle simulation: it keeps the emitters' submissions
// of a frame and their cursors, and turns them into a step. Pending
// submissions are handled in ascending emitter id, so which commands are
// dropped beyond the limit does not depend on the order emitters were drawn.
// Emitters drawn every frame cost no allocation once their first step is
// done.
class ParticleStepPlanner {
public:
    static constexpr double maxParticleStep = 0.1;
    // The GPU sums ages in floats, which may lag the sum here by a little:
    // frames go on that much longer.
    static constexpr double agingMargin = 1e-3;

    // Replaces an earlier submission of the same emitter since the last step.
    void submit(const ParticleEmitterSubmission& submission);
    // Whether the emitter's last submission, kept while it is drawn every
    // step, had this visual configuration.
    bool hasVisual(std::uint64_t emitterId,
                   const std::shared_ptr<const ParticleVisualConfig>& visual) const;
    // The step at engine time now (seconds), with the emitters' cursors
    // (made when they were submitted); at most commandLimit commands are
    // kept. The result refers to this planner's storage until the next call.
    ParticleStep step(double now, ParticleEmitterCursors& cursors, std::uint32_t commandLimit);
    // Seconds particles have aged by since the first step: the clock of the
    // cursors' aliveUntil.
    double agedTime() const { return agedTime_; }
    // True while a submission waits, an emitter ran at the last step, or a
    // particle spawned so far may still be alive.
    bool needsFrame() const;

    // Whole particles due for rate particles a second over dt seconds; the
    // fraction stays in the accumulator. Nothing for a rate or dt that is not
    // finite and positive.
    static std::uint64_t accumulateRate(float rate, double dt, double& accumulator);
    // The spawn program's random number, times 2^32, of one lane of one
    // particle.
    static std::uint32_t spawnHash(std::uint32_t seed, std::uint64_t sequence, std::uint32_t lane);

private:
    struct Entry {
        ParticleEmitterSubmission submission;
        bool pending = false;
    };

    // Appends the step's spawn command of one pending submission, if any.
    void plan(const ParticleEmitterSubmission& submission, ParticleEmitterCursor& cursor,
              const ParticleStep& step);

    // Kept across steps while the emitter is drawn, so that the copy reuses
    // its storage.
    std::map<std::uint64_t, Entry> entries_;
    std::size_t pendingCount_ = 0;
    std::vector<std::uint64_t> clears_;
    std::vector<ParticleGpuLayout::SpawnCommand> commands_;
    double firstStepTime_ = 0.0;
    double lastStepTime_ = -1.0;
    bool anyRunning_ = false;
    // On the clock particles age by (the sum of the clamped steps): a
    // particle is alive after a step while that clock is below its birth
    // plus its lifetime.
    double agedTime_ = 0.0;
    double aliveUntil_ = -1.0;
};

} // namespace Vorel

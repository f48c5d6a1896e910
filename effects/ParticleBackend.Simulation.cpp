#include "effects/ParticleBackend.h"

#include <algorithm>
#include <cstring>

// Each frame: the submissions become a step of the pool on the GPU, and the
// channels are drawn from what the step left.
namespace Vorel {

void ParticleBackend::submit(const ParticleEmitterSubmission& submission) {
    if (!device_ || !preparePipelines())
        return;
    EmitterCursor& cursor = cursors_.cursorFor(submission.emitterId, submission.emitterAlive);
    // The same visual configuration as last time: its frames are resolved.
    if (!planner_.hasVisual(submission.emitterId, submission.visual)) {
        const ParticleVisualConfig& visual =
            submission.visual ? *submission.visual : *defaultParticleVisual();
        const FrameSet frames = resolveFrames(visual);
        cursor.frameOffset = frames.offset;
        cursor.frameCount = frames.count;
        cursor.frameMode = static_cast<std::uint32_t>(visual.mode);
        cursor.frameParameter = visual.parameter;
    }
    resolveProfile(submission.config, cursor);
    planner_.submit(submission);
    submittedOnce_ = true;
}

bool ParticleBackend::recordSimulation(VkCommandBuffer commandBuffer, std::uint32_t frameIndex,
                                       double now) {
    // Until the first submission no particle can exist, so the step would
    // leave an empty pool as empty: most windows never pay for it.
    if (!device_ || !submittedOnce_)
        return true;
    frameSlot_ = frameIndex % ParticleGpuLayout::frameSlots;
    const ParticleStep step = planner_.step(now, cursors_, std::min(capacity_, maxSpawnCommands_));
    writeSpawnCommands(step.commands);
    publishProfiles(frameSlot_);
    // A forgotten emitter's profile slot goes to another one: only once its
    // particles have surely died, GPU float ages included.
    forgetDestroyedEmitters(planner_.agedTime() - ParticleStepPlanner::agingMargin);
    ParticleGpuLayout::ComputeParams params;
    params.dt = step.agingDt;
    params.capacity = capacity_;
    params.commandCount = static_cast<std::uint32_t>(step.commands.size());
    params.time = step.shaderTime;
    params.originDelta = glm::vec2(previousWorldOrigin_ - worldOrigin_);
    params.worldOrigin = glm::vec2(worldOrigin_);
    previousWorldOrigin_ = worldOrigin_;
    ParticleCommandRecorder::recordStep(commandBuffer, frameObjects(), step, params,
                                        !freeListReady_);
    freeListReady_ = true;
    return true;
}

void ParticleBackend::writeSpawnCommands(
    std::span<const ParticleGpuLayout::SpawnCommand> commands) {
    if (commands.empty())
        return;
    std::memcpy(buffers_.spawnCommands[frameSlot_].mapped, commands.data(), commands.size_bytes());
}

void ParticleBackend::recordDraw(VkCommandBuffer commandBuffer, ParticleChannel channel,
                                 const glm::mat4& logicalToNdc, bool postFxPass) {
    const auto index = static_cast<std::uint32_t>(channel);
    // Before the first step the indirect draws hold nothing meaningful, and
    // no particle exists to draw.
    if (!device_ || !freeListReady_ || index >= ParticleGpuLayout::channelCount)
        return;
    const VkPipeline pipeline = pipelines_.graphics(index, postFxPass);
    if (!pipeline)
        return;
    const bool ownMatrix = channel == ParticleChannel::World && worldToNdc_;
    ParticleCommandRecorder::recordDraw(commandBuffer, frameObjects(), pipeline, channel,
                                        ownMatrix ? *worldToNdc_ : logicalToNdc);
}

bool ParticleBackend::needsFrame(double) const {
    return planner_.needsFrame();
}

void ParticleBackend::setWorldToNdc(const glm::mat4& worldToNdc, Point origin) {
    worldToNdc_ = worldToNdc;
    worldOrigin_ = {origin.x, origin.y};
}

ParticleFrameObjects ParticleBackend::frameObjects() const {
    ParticleFrameObjects objects;
    objects.computeLayout = pipelines_.computeLayout();
    for (std::uint32_t phase = 0; phase < ParticleGpuLayout::phaseCount; ++phase)
        objects.phases[phase] = pipelines_.compute(static_cast<ParticleGpuLayout::Phase>(phase));
    objects.graphicsLayout = pipelines_.graphicsLayout();
    objects.set = descriptors_.set(frameSlot_);
    objects.counters = buffers_.counters.buffer;
    objects.indirect = buffers_.indirect.buffer;
    objects.capacity = capacity_;
    return objects;
}

} // namespace Vorel

/*
 * Holds the settings and run state of a particle emitter and hands them to the draw target as a
 * snapshot; no particle is simulated here. Setters change the state under one mutex and raise the
 * content version, which marks the emitter as changed. Starting and stopping set a flag, while
 * bursts and clears are counted by serials that travel with the snapshot. On each render an
 * enabled emitter submits its current snapshot, and animate keeps raising the version while
 * particles may be visible.
 */
#include "effects/GpuParticleEmitter.h"

#include <cmath>
#include <memory>
#include <utility>

namespace Vorel {

namespace {

// A frame that cannot be placed becomes the empty one, which stands for the
// whole image.
ParticleFrame finiteFrame(const ParticleFrame& frame) {
    // One NaN or infinite side discards the whole frame, not just that side.
    const bool finite = std::isfinite(frame.left) && std::isfinite(frame.top) && std::isfinite(frame.right) &&
                        std::isfinite(frame.bottom);
    return finite ? frame : ParticleFrame{};
}

} // namespace

// Ids start at 1, and the atomic increment keeps them distinct when emitters are constructed on
// several threads.
std::atomic<std::uint64_t> GpuParticleEmitter::nextEmitterId{1};

GpuParticleEmitter::GpuParticleEmitter(ParticleChannel channel)
    : ParticleEmitter(channel)
    , emitterId_(nextEmitterId.fetch_add(1))
    , alive_(std::make_shared<const std::uint64_t>(emitterId_)) {
    config_.channel = channel;
}

// Validation runs on a copy before the lock is taken, so the mutex covers only the swap and
// readers see either the old or the new configuration whole.
void GpuParticleEmitter::setConfig(const ParticleEmitterConfig& config) {
    ParticleEmitterConfig valid = validateConfig(config);
    const std::lock_guard lock(mutex_);
    config_ = std::move(valid);
    bumpContentVersion();
}

ParticleEmitterConfig GpuParticleEmitter::getConfig() const {
    const std::lock_guard lock(mutex_);
    return config_;
}

void GpuParticleEmitter::start() {
    const std::lock_guard lock(mutex_);
    bumpContentVersion();
    running_ = true;
}

void GpuParticleEmitter::stop() {
    const std::lock_guard lock(mutex_);
    bumpContentVersion();
    running_ = false;
}

bool GpuParticleEmitter::isRunning() const {
    const std::lock_guard lock(mutex_);
    return running_;
}

// Nothing is removed here: the raised serial tells the receiver of the next snapshot that a clear
// was asked for.
void GpuParticleEmitter::clear() {
    const std::lock_guard lock(mutex_);
    ++clearSerial_;
    bumpContentVersion();
}

// The serial marks a burst as new even when its count equals the previous one. A count of 0
// returns early and leaves serial, count and version alone.
void GpuParticleEmitter::burst(unsigned count) {
    if (count == 0) {
        return;
    }
    const std::lock_guard lock(mutex_);
    ++burstSerial_;
    bumpContentVersion();
    burstCount_ = count;
}

void GpuParticleEmitter::setTextureAsset(std::string path) {
    changeVisual([&path](ParticleVisualConfig& visual) { visual.texture = std::move(path); });
}

void GpuParticleEmitter::clearTextureAsset() {
    changeVisual([](ParticleVisualConfig& visual) { visual.texture.clear(); });
}

void GpuParticleEmitter::setFrames(std::vector<ParticleFrame> frames, ParticleFrameMode mode,
                                   std::uint32_t parameter) {
    for (ParticleFrame& frame : frames) {
        frame = finiteFrame(frame);
    }
    changeVisual([&](ParticleVisualConfig& visual) {
        visual.frames = std::move(frames);
        visual.mode = mode;
        visual.parameter = parameter;
    });
}

// Snapshots share the visual configuration by pointer, so it is never edited in place: a copy is
// changed and then swapped in, and snapshots already handed out keep the old one. The change
// callback runs with the mutex held.
void GpuParticleEmitter::changeVisual(const std::function<void(ParticleVisualConfig&)>& change) {
    const std::lock_guard lock(mutex_);
    auto changed = std::make_shared<ParticleVisualConfig>(*visual_);
    change(*changed);
    visual_ = std::move(changed);
    bumpContentVersion();
}

ParticleVisualConfig GpuParticleEmitter::getVisualConfig() const {
    const std::lock_guard lock(mutex_);
    return *visual_;
}

// Taken under a single lock so that the serials, burst count and configuration belong to the same
// moment.
ParticleEmitterSubmission GpuParticleEmitter::snapshot(const glm::mat4& world) const {
    const std::lock_guard lock(mutex_);
    return ParticleEmitterSubmission{emitterId_, world,        config_,     visual_,     running_,
                                     burstSerial_, burstCount_, clearSerial_, alive_};
}

void GpuParticleEmitter::animate(const double& now) {
    Renderable::animate(now);
    const std::lock_guard lock(mutex_);
    if (running_) {
        bumpContentVersion();
        // Remembers the last moment of emission, from which the tail is measured after a stop:
        // with 12.0 here and a longest lifetime of 3.0, the version keeps rising up to and
        // including 15.0. A negative value skips the tail.
        lastRunningTime_ = now;
    } else if (lastRunningTime_ >= 0.0 && now <= lastRunningTime_ + config_.lifetime.max) {
        // Particles may still be alive: keep the window drawing.
        bumpContentVersion();
    }
}

void GpuParticleEmitter::render(DrawTarget& target, glm::mat4 parent) {
    if (!isEnabled()) {
        return;
    }
    target.submitParticleEmitter(snapshot(getLogicalTransform(parent)));
}

// The projection is ignored; the submission carries only the world transform.
void GpuParticleEmitter::render(DrawTarget& target, glm::mat4 parent, glm::mat4 /*projection*/) {
    render(target, parent);
}

ParticleEmitter::Factory gpuParticleEmitterFactory() {
    return [](ParticleChannel channel) { return std::make_shared<GpuParticleEmitter>(channel); };
}

} // namespace Vorel

#pragma once

#include "scene/ParticleEmitter.h"

#include <atomic>
#include <memory>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vorel {

// The CPU side of a GPU particle emitter. It never simulates a particle:
// every drawn frame it hands a snapshot of its state to the window's
// particle system, and it keeps its content version changing while
// particles can be alive so that the window keeps drawing. The setters may
// run on any thread; drawing and animation run on the process thread.
class GpuParticleEmitter : public ParticleEmitter {
public:
    explicit GpuParticleEmitter(ParticleChannel channel);

    void setConfig(const ParticleEmitterConfig& config) override;
    ParticleEmitterConfig getConfig() const override;
    void start() override;
    void stop() override;
    bool isRunning() const override;
    void clear() override;
    void burst(unsigned count) override;
    void setTextureAsset(std::string path) override;
    void clearTextureAsset() override;
    void setFrames(std::vector<ParticleFrame> frames, ParticleFrameMode mode, std::uint32_t parameter) override;
    ParticleVisualConfig getVisualConfig() const override;
    ParticleEmitterSubmission snapshot(const glm::mat4& world) const override;

    void animate(const double& now) override;
    void render(DrawTarget& target, glm::mat4 parent) override;
    // The second matrix plays no part: particles are placed by the world matrix.
    void render(DrawTarget& target, glm::mat4 parent, glm::mat4 projection) override;

    // Process-unique, never reused; keys the emitter's GPU-side state.
    std::uint64_t getEmitterId() const { return emitterId_; }

private:
    static std::atomic<std::uint64_t> nextEmitterId;

    // Replaces the visual configuration by a changed copy, under the mutex:
    // submissions already handed out keep the one they share.
    void changeVisual(const std::function<void(ParticleVisualConfig&)>& change);

    const std::uint64_t emitterId_;
    // Submissions hold it weakly: it expires with the emitter.
    const std::shared_ptr<const std::uint64_t> alive_;
    mutable std::mutex mutex_;
    ParticleEmitterConfig config_;
    std::shared_ptr<const ParticleVisualConfig> visual_ = defaultParticleVisual();
    bool running_ = false;
    std::uint64_t burstSerial_ = 0;
    std::uint32_t burstCount_ = 0;
    std::uint64_t clearSerial_ = 0;
    // Negative until a tick is seen while running.
    double lastRunningTime_ = -1.0;
};

// Makes the emitters that app/main installs.
ParticleEmitter::Factory gpuParticleEmitterFactory();

} // namespace Vorel

#pragma once

#include "renderer/ParticleEmitterConfig.h"
#include "renderer/ParticleEmitterSubmission.h"
#include "scene/Renderable.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Vorel {

// A birth position and direction in a shape's local frame.
struct ParticleShapeSample {
    Point position;
    Point direction;
};

// The renderable of a particle effect: the CPU side of GPU particles. The
// effects library implements it; app/main installs the factory, and
// without one no emitter can be made.
class ParticleEmitter : public Renderable {
public:
    using Factory = std::function<std::shared_ptr<ParticleEmitter>(ParticleChannel)>;

    explicit ParticleEmitter(ParticleChannel channel);

    // Validates and stores the configuration.
    virtual void setConfig(const ParticleEmitterConfig& config) = 0;
    virtual ParticleEmitterConfig getConfig() const = 0;
    // Continuous emission; stopping lets the live particles finish.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Removes the live particles.
    virtual void clear() = 0;
    // Emits that many particles once, at the next submission; only the
    // latest request between two submissions counts.
    virtual void burst(unsigned count) = 0;
    virtual void setTextureAsset(std::string path) = 0;
    virtual void clearTextureAsset() = 0;
    virtual void setFrames(std::vector<ParticleFrame> frames, ParticleFrameMode mode, std::uint32_t parameter) = 0;
    virtual ParticleVisualConfig getVisualConfig() const = 0;
    virtual ParticleEmitterSubmission snapshot(const glm::mat4& world) const = 0;

    ParticleChannel getChannel() const { return channel_; }

    // Replaces every unusable value by a usable one.
    static ParticleEmitterConfig validateConfig(ParticleEmitterConfig config);
    // Where a particle is born for the random numbers a, b and c (each
    // clamped to 0..1); what the GPU computes when spawning.
    static ParticleShapeSample sampleShape(const ParticleShapeConfig& shape, Point fallbackDirection,
                                           float a, float b, float c);

    static void installFactory(Factory factory);
    // Null while no factory is installed.
    static std::shared_ptr<ParticleEmitter> make(ParticleChannel channel);

private:
    ParticleChannel channel_;
};

} // namespace Vorel

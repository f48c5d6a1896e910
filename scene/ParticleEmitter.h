#pragma once

#include "scene/ParticleEmitterConfig.h"
#include "scene/Renderable.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Vorel {

// The renderable of a particle effect. The effects library implements it;
// app/main installs the factory, and without one no emitter can be made.
class ParticleEmitter : public Renderable {
public:
    using Factory = std::function<std::shared_ptr<ParticleEmitter>(ParticleChannel)>;

    explicit ParticleEmitter(ParticleChannel channel);

    // Validates and stores the configuration.
    virtual void setConfig(const ParticleEmitterConfig& config) = 0;
    // Continuous emission; stopping lets the live particles finish.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Removes the live particles.
    virtual void clear() = 0;
    // Emits that many particles once, at the next submission.
    virtual void burst(unsigned count) = 0;
    virtual void setTextureAsset(const std::string& path) = 0;
    virtual void clearTextureAsset() = 0;
    virtual void setFrames(std::vector<ParticleFrame> frames, ParticleFrameMode mode, std::uint32_t value) = 0;

    ParticleChannel getChannel() const { return channel_; }

    static void installFactory(Factory factory);
    // Null while no factory is installed.
    static std::shared_ptr<ParticleEmitter> make(ParticleChannel channel);

private:
    ParticleChannel channel_;
};

} // namespace Vorel

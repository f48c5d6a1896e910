/*
 * Implements the emitter interface as a recorder: the overridden setters write the private fields,
 * the const accessors read them back, and both render overloads have empty bodies. No lock guards
 * the fields, so calls on one emitter that may overlap on several threads need synchronising by
 * the caller.
 */
#pragma once

#include "scene/ParticleEmitter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vorel {

// The particle emitter until particles are simulated: it keeps what it is
// given (configuration, running state, texture asset, frames) and draws
// nothing.
class KeptParticleEmitter : public ParticleEmitter {
public:
    using ParticleEmitter::ParticleEmitter;

    void setConfig(const ParticleEmitterConfig& config) override;
    void start() override;
    void stop() override;
    void clear() override;
    void burst(unsigned count) override;
    void setTextureAsset(const std::string& path) override;
    void clearTextureAsset() override;
    void setFrames(std::vector<ParticleFrame> frames, ParticleFrameMode mode, std::uint32_t value) override;
    void render(DrawTarget&, glm::mat4) override {}
    void render(DrawTarget&, glm::mat4, glm::mat4) override {}

    const ParticleEmitterConfig& config() const { return config_; }
    bool running() const { return running_; }
    unsigned burstCount() const { return burstCount_; }
    const std::string& textureAsset() const { return textureAsset_; }
    // The reference lasts as long as the emitter, and a later setFrames replaces what it shows.
    const std::vector<ParticleFrame>& frames() const { return frames_; }
    ParticleFrameMode frameMode() const { return frameMode_; }
    std::uint32_t frameValue() const { return frameValue_; }

private:
    ParticleEmitterConfig config_;
    bool running_ = false;
    // A running total since construction; stop and clear leave it alone.
    unsigned burstCount_ = 0;
    std::string textureAsset_;
    std::vector<ParticleFrame> frames_;
    ParticleFrameMode frameMode_ = ParticleFrameMode::None;
    std::uint32_t frameValue_ = 0;
};

// Makes the emitters that app/main installs.
ParticleEmitter::Factory keptParticleEmitterFactory();

} // namespace Vorel

/*
 * Records emitter settings in plain fields; the setters that replace a value store it first and
 * bump the content version afterwards.
 */
#include "effects/KeptParticleEmitter.h"

#include <memory>
#include <utility>

namespace Vorel {

void KeptParticleEmitter::setConfig(const ParticleEmitterConfig& config) {
    config_ = config;
    bumpContentVersion();
}

void KeptParticleEmitter::start() {
    running_ = true;
    bumpContentVersion();
}

void KeptParticleEmitter::stop() {
    running_ = false;
    bumpContentVersion();
}

// No particles exist here to remove, so only the version changes; configuration, frames and the
// burst total stay as they were.
void KeptParticleEmitter::clear() {
    bumpContentVersion();
}

void KeptParticleEmitter::burst(unsigned count) {
    // Bursts add up: calls with 10 and then 5 leave 15.
    burstCount_ += count;
}

void KeptParticleEmitter::setTextureAsset(const std::string& path) {
    textureAsset_ = path;
    bumpContentVersion();
}

void KeptParticleEmitter::clearTextureAsset() {
    textureAsset_.clear();
    bumpContentVersion();
}

void KeptParticleEmitter::setFrames(std::vector<ParticleFrame> frames, ParticleFrameMode mode, std::uint32_t value) {
    frames_ = std::move(frames);
    frameMode_ = mode;
    frameValue_ = value;
    bumpContentVersion();
}

ParticleEmitter::Factory keptParticleEmitterFactory() {
    return [](ParticleChannel channel) { return std::make_shared<KeptParticleEmitter>(channel); };
}

} // namespace Vorel

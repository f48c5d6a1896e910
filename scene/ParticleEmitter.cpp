/*
 * Creates emitters through one replaceable factory, so a caller of make needs no concrete type.
 */
#include "scene/ParticleEmitter.h"

#include <utility>

namespace Vorel {

namespace {

ParticleEmitter::Factory& installedFactory() {
    // Built on first use, so a factory can be installed even during static initialisation
    // elsewhere.
    static ParticleEmitter::Factory factory;
    return factory;
}

} // namespace

ParticleEmitter::ParticleEmitter(ParticleChannel channel)
    : Renderable(Type::ParticleEmitter)
    , channel_(channel) {}

void ParticleEmitter::installFactory(Factory factory) {
    installedFactory() = std::move(factory);
}

std::shared_ptr<ParticleEmitter> ParticleEmitter::make(ParticleChannel channel) {
    const Factory& factory = installedFactory();
    return factory ? factory(channel) : nullptr;
}

} // namespace Vorel

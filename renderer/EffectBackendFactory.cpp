/*
 * Holds one factory behind a function-local static, built on first use, which install() replaces
 * and installed() only reads.
 */
#include "renderer/EffectBackendFactory.h"

namespace Vorel {
namespace {

EffectBackendFactory& slot() {
    static EffectBackendFactory factory;
    return factory;
}

} // namespace

void EffectBackendFactory::install(EffectBackendFactory factory) {
    slot() = std::move(factory);
}

const EffectBackendFactory& EffectBackendFactory::installed() {
    return slot();
}

} // namespace Vorel

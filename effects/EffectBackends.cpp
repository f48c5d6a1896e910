/*
 * Supplies three creation functions, in the order post-processing, offscreen, particles; each call
 * to one makes a new backend with a single owner.
 */
#include "effects/EffectBackends.h"

#include "effects/ParticleBackend.h"
#include "effects/VulkanOffscreenBackend.h"
#include "effects/VulkanPostFxBackend.h"

namespace Vorel {

EffectBackendFactory effectBackendFactory() {
    return {
        [] { return std::make_unique<VulkanPostFxBackend>(); },
        [] { return std::make_unique<VulkanOffscreenBackend>(); },
        [] { return std::make_unique<ParticleBackend>(); },
    };
}

} // namespace Vorel

/*
 * Builds the particle record that descriptions start from; the empty braces zero the fields that
 * are not assigned afterwards.
 */
#include "modules/ui/StagedNode.h"

namespace Module::UserInterfaceInternal {

TeskUiParticleConfig startingParticleConfig() {
    TeskUiParticleConfig config{};
    config.direction = {0.0f, -1.0f};
    config.lifetime = {1.0f, 1.0f};
    config.startSize = {1.0f, 1.0f};
    config.endSize = {1.0f, 1.0f};
    config.startColourMin = white;
    config.startColourMax = white;
    config.running = 1;
    // The float nearest to two pi, a full turn in radians.
    config.arcAngle = 6.2831855f;
    config.noiseOctaves = 1;
    config.noiseFrequency = 0.05f;
    return config;
}

} // namespace Module::UserInterfaceInternal

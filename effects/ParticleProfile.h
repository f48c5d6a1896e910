#pragma once

#include "effects/ParticleGpuLayout.h"
#include "renderer/ParticleEmitterConfig.h"

namespace Vorel {

// The profile record of a configuration: its size, drag, noise strength and
// colour over the particle's life, each as four keys (a short curve repeats
// its last key), and its noise field. A disabled size curve runs from the
// start size to the end size, a disabled colour gradient from the start
// colour to the end colour, and a disabled noise strength is a constant 1;
// drag is used whether enabled or not.
ParticleGpuLayout::ProfileRecord particleProfileRecord(const ParticleEmitterConfig& config);

} // namespace Vorel

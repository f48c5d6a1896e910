#pragma once

#include "renderer/OffscreenBackend.h"
#include "renderer/ParticleSystem.h"
#include "renderer/PostFxBackend.h"

#include <functional>
#include <memory>

namespace Vorel {

// Makes the effect backends every renderer owns. The renderer cannot see the
// effects library, so app/main installs one at start-up; a renderer made
// without it has none and fails its bring-up.
struct EffectBackendFactory {
    std::function<std::unique_ptr<PostFxBackend>()> postFx;
    std::function<std::unique_ptr<OffscreenBackend>()> offscreen;
    std::function<std::unique_ptr<ParticleSystem>()> particles;

    // The process-wide factory; set before any renderer is made.
    static void install(EffectBackendFactory factory);
    static const EffectBackendFactory& installed();
};

} // namespace Vorel

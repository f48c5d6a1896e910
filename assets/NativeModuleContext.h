#pragma once

#include "native/vorel_plugin.h"

#include <cstdint>

namespace Vorel {

class Scripting;

// The module loader's context, one per start of a runtime: the runtime whose
// native module host loads "Module/" names, and the provider tables behind
// the host's "vorel.assets" and "vorel.render" capabilities. The tables point
// at the record itself, so it neither moves nor copies; the host keeps it
// alive as long as the tables may be used.
struct NativeModuleContext {
    static constexpr uint32_t assetsCapabilityVersion = 1;
    static constexpr uint32_t renderCapabilityVersion = 2;

    explicit NativeModuleContext(Scripting& runtime);
    NativeModuleContext(const NativeModuleContext&) = delete;
    NativeModuleContext& operator=(const NativeModuleContext&) = delete;

    Scripting* runtime;
    // Forwards to the tesk_assets_ functions.
    VorelAssetsCapability assetsCapability{};
    // Forwards to the tesk_renderer_ texture functions; the later slots stay empty.
    VorelRenderCapability renderCapability{};
};

} // namespace Vorel

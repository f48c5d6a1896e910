#pragma once

#include "native/vorel_plugin.h"

#include <cstdint>
#include <string>

namespace Vorel {

class NativeModules;

// The provider tables behind a native module host's "vorel.assets" and
// "vorel.render" capabilities, one record per start of a runtime. The tables
// point at the record itself, so it neither moves nor copies; the host keeps
// it alive as long as the tables may be used.
struct NativeModuleContext {
    static constexpr uint32_t assetsCapabilityVersion = 1;
    static constexpr uint32_t renderCapabilityVersion = 2;

    NativeModuleContext();
    NativeModuleContext(const NativeModuleContext&) = delete;
    NativeModuleContext& operator=(const NativeModuleContext&) = delete;

    // Gives the host of a freshly started runtime its module directory (none
    // when empty) and a new record's capabilities, which it keeps alive.
    static void install(NativeModules& host, const std::string& moduleDirectory);

    // Forwards to the tesk_assets_ functions.
    VorelAssetsCapability assetsCapability{};
    // Forwards to the tesk_renderer_ texture functions; the later slots stay empty.
    VorelRenderCapability renderCapability{};
};

} // namespace Vorel

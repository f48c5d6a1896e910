#pragma once

#include "native/NativeModuleHost.h"
#include "native/vorel_plugin.h"

#include <string>

namespace Vorel {

// The host API record and capability tables of one module.
struct PluginTables {
    VorelPluginHostApi hostApi{};
    VorelScriptCapability script{};
    VorelAssetsCapability assets{};
    VorelRenderCapability render{};
};

// What one native module is given: a host API record and capability tables
// of its own, each with this context as ctx. Every call through them names
// the module, whatever thread makes it, so the work the module leaves from
// its hooks, its script functions or its own threads runs under its key.
// Lives as long as the host, so the tables outlive the module's last call.
class PluginContext {
public:
    // name: the module's library path, which its errors quote.
    PluginContext(NativeModuleHost::Impl& host, std::string name);
    PluginContext(const PluginContext&) = delete;
    PluginContext& operator=(const PluginContext&) = delete;

    // The context behind a ctx of its tables; null for null.
    static PluginContext* of(void* ctx) { return static_cast<PluginContext*>(ctx); }

    NativeModuleHost::Impl& host() const { return host_; }
    const std::string& name() const { return name_; }
    // The key that owns the input handler sets the module's work makes.
    const void* ownerKey() const { return this; }
    const PluginTables& tables() const { return tables_; }

private:
    NativeModuleHost::Impl& host_;
    std::string name_;
    PluginTables tables_;
};

// The tables of a module, each with the module's context as ctx.
PluginTables capabilityTablesFor(PluginContext& module);

} // namespace Vorel

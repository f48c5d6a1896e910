#pragma once

#include "native/NativeModuleHost.h"
#include "native/PluginEntry.h"
#include "native/vorel_plugin.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vorel {

// The state of one host, shared with the script-update tasks it queues.
struct NativeModuleHost::Impl {
    struct Capability {
        unsigned version = 0;
        const void* table = nullptr;
    };

    explicit Impl(Scripting& runtime);
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::vector<std::shared_ptr<PluginEntry>> snapshot() const;
    void append(std::shared_ptr<PluginEntry> entry);
    bool isClosing() const { return closing.load(); }

    // The capability lookup of the host API record.
    static const void* getCapability(void* ctx, const char* name, uint32_t minVersion);
    void setCapability(std::string name, unsigned version, const void* table);

    Scripting& runtime;
    mutable std::mutex hostMutex;
    std::vector<std::string> searchPaths;
    std::unordered_map<std::string, Capability> capabilities;
    std::vector<std::shared_ptr<PluginEntry>> entries;
    std::vector<void*> librariesToClose;
    std::shared_ptr<void> loaderContext;
    // Registered at every start, before any module is imported, and kept
    // for the host's life: read without the lock.
    const VorelAssetsCapability* assetsProvider = nullptr;
    const VorelRenderCapability* renderProvider = nullptr;
    VorelScriptCapability scriptTable{};
    VorelAssetsCapability assetsTable{};
    VorelRenderCapability renderTable{};
    VorelPluginHostApi hostApi{};
    std::atomic<bool> closing{false};
};

// Loads and integrates the module of a "Module/NAME" specifier (script thread).
JSModuleDef* loadNativeModuleInto(NativeModuleHost::Impl& host, JSContext* ctx,
                                  const char* specifier);

// Fills the host's capability tables (the script table, and the forwarding
// asset and render tables).
void fillCapabilityTables(NativeModuleHost::Impl& host);

} // namespace Vorel

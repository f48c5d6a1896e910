#pragma once

#include "native/NativeModuleHost.h"
#include "native/PluginContext.h"
#include "native/PluginEntry.h"
#include "native/vorel_plugin.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vorel {

// The state of one host, shared with the script-update tasks it queues.
struct NativeModuleHost::Impl {
    // The host's own tables, of which each module gets a copy of its own.
    enum class OwnTable { None, Script, Assets, Render };
    struct Capability {
        unsigned version = 0;
        // A table published as it was given; null for one of the host's own.
        const void* table = nullptr;
        OwnTable own = OwnTable::None;
    };

    explicit Impl(Scripting& runtime);
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::vector<std::shared_ptr<PluginEntry>> snapshot() const;
    void append(std::shared_ptr<PluginEntry> entry);
    bool isClosing() const { return closing.load(); }

    // A new module's context, kept for the host's life (script thread).
    PluginContext& openModule(std::string name);
    // The capability published under the name with at least that version.
    std::optional<Capability> capability(const std::string& name, uint32_t minVersion) const;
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
    std::deque<PluginContext> modules;
    std::atomic<bool> closing{false};
};

// Loads and integrates the module of a "Module/NAME" specifier (script thread).
JSModuleDef* loadNativeModuleInto(NativeModuleHost::Impl& host, JSContext* ctx,
                                  const char* specifier);

// Publishes the host's script table, which every host offers from the start.
void publishScriptTable(NativeModuleHost::Impl& host);

} // namespace Vorel

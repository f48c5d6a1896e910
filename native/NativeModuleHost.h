#pragma once

#include "native/vorel_plugin.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct JSContext;
struct JSModuleDef;

namespace Vorel {

class Scripting;

// Host of the native modules of one script runtime. No module loader exists
// yet: the host loads no module, so it has no hooks to drive and its shutdown
// steps have nothing to close.
class NativeModuleHost {
public:
    explicit NativeModuleHost(Scripting& runtime);
    ~NativeModuleHost();
    NativeModuleHost(const NativeModuleHost&) = delete;
    NativeModuleHost& operator=(const NativeModuleHost&) = delete;

    // Script thread: the definition of the native module named by the
    // "Module/..." specifier, or null with a script exception thrown into ctx.
    JSModuleDef* load(JSContext* ctx, const char* specifier);

    // Directories searched first for module libraries.
    void setSearchPaths(std::vector<std::string> paths);
    // The table must stay valid for the host's life.
    void setCapability(std::string name, unsigned version, const void* table);
    // Keeps the object alive as long as the host, releasing the one kept before.
    void retainLoaderContext(std::shared_ptr<void> context);

    bool needsPeriodicUpdates() const;
    bool needsContinuousRendering() const;

    // Queues the modules' script-update hooks as one script-thread task.
    void scriptUpdate(VorelPluginUpdate update);
    // Main thread: the modules' solve, render and render-begin hooks.
    void engineSolve();
    void engineRender();
    void renderBegin(const VorelPluginRenderBegin& frame);

    // Script thread: marks the host as closing, then the script-shutdown hooks.
    void shutdownScript();
    // Main thread: deactivates every module and calls its engine-shutdown hook.
    void shutdownEngine();
    // Runs both shutdown steps, then every module's destroy hook.
    void destroy();
    // Unloads the libraries left by destroy.
    void closeLibraries();

    bool isClosing() const { return closing; }

private:
    struct Capability {
        unsigned version = 0;
        const void* table = nullptr;
    };

    [[maybe_unused]] Scripting& runtime;
    std::atomic<bool> closing{false};
    std::mutex mutex;
    std::vector<std::string> searchPaths;
    std::map<std::string, Capability> capabilities;
    std::shared_ptr<void> loaderContext;
};

} // namespace Vorel

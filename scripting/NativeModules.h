#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct JSContext;
struct JSModuleDef;

namespace Vorel {

class Scripting;

// The native module host of one runtime state, as the runtime and its owner
// drive it. The host belongs to the native extension layer above the runtime:
// the runtime makes one per state through the factory its owner installs
// (`Scripting::setNativeModulesFactory`).
class NativeModules {
public:
    virtual ~NativeModules() = default;

    // Script thread: the definition of the native module named by the
    // "Module/..." specifier, or null with a script exception thrown into ctx.
    virtual JSModuleDef* load(JSContext* ctx, const char* specifier) = 0;

    // Directories searched first for module libraries.
    virtual void setSearchPaths(std::vector<std::string> paths) = 0;
    // The table must stay valid for the host's life.
    virtual void setCapability(std::string name, unsigned version, const void* table) = 0;
    // Keeps the object alive as long as the host, releasing the one kept before.
    virtual void retainLoaderContext(std::shared_ptr<void> context) = 0;

    virtual bool needsPeriodicUpdates() const = 0;
    virtual bool needsContinuousRendering() const = 0;

    // Queues the modules' script-update hooks as one script-thread task;
    // times in engine seconds.
    virtual void scriptUpdate(double time, double step) = 0;
    // Main thread: the modules' solve, render and render-begin hooks.
    virtual void engineSolve() = 0;
    virtual void engineRender() = 0;
    virtual void renderBegin(uint32_t window, double time, double interpolation) = 0;

    // Script thread: marks the host as closing, then the script-shutdown hooks.
    virtual void shutdownScript() = 0;
    // Main thread: deactivates every module and calls its engine-shutdown hook.
    virtual void shutdownEngine() = 0;
    // Runs both shutdown steps, then every module's destroy hook.
    virtual void destroy() = 0;
    // Drops what native code registered on behalf of the runtime (its
    // renderable handles); the state clearing calls it after destroy.
    virtual void releaseRuntimeScope() = 0;
    // Unloads the libraries left by destroy.
    virtual void closeLibraries() = 0;
};

using NativeModulesFactory = std::function<std::unique_ptr<NativeModules>(Scripting&)>;

} // namespace Vorel

#include "native/NativeModuleHost.h"

#include "native/vorel_renderable.h"

#include <quickjs.h>

#include <utility>

namespace Vorel {

NativeModuleHost::NativeModuleHost(Scripting& runtime)
    : runtime(runtime) {}

NativeModuleHost::~NativeModuleHost() = default;

NativeModulesFactory NativeModuleHost::factory() {
    return [](Scripting& runtime) { return std::make_unique<NativeModuleHost>(runtime); };
}

// No module library can be loaded yet, so every import fails.
JSModuleDef* NativeModuleHost::load(JSContext* ctx, const char* specifier) {
    if (closing) {
        JS_ThrowReferenceError(ctx, "Native plugin host is shutting down");
    } else {
        JS_ThrowReferenceError(ctx, "Native module '%s' is not available", specifier);
    }
    return nullptr;
}

void NativeModuleHost::setSearchPaths(std::vector<std::string> paths) {
    std::lock_guard lock(mutex);
    searchPaths = std::move(paths);
}

void NativeModuleHost::setCapability(std::string name, unsigned version, const void* table) {
    std::lock_guard lock(mutex);
    capabilities.insert_or_assign(std::move(name), Capability{version, table});
}

void NativeModuleHost::retainLoaderContext(std::shared_ptr<void> context) {
    std::shared_ptr<void> released;
    {
        std::lock_guard lock(mutex);
        released = std::exchange(loaderContext, std::move(context));
    }
}

// Without loaded modules no hook exists, so nothing asks for updates or
// frames and there is nothing to call.

bool NativeModuleHost::needsPeriodicUpdates() const {
    return false;
}

bool NativeModuleHost::needsContinuousRendering() const {
    return false;
}

void NativeModuleHost::scriptUpdate(double, double) {}

void NativeModuleHost::engineSolve() {}

void NativeModuleHost::engineRender() {}

void NativeModuleHost::renderBegin(uint32_t, double, double) {}

void NativeModuleHost::shutdownScript() {
    closing = true;
}

void NativeModuleHost::shutdownEngine() {}

void NativeModuleHost::destroy() {
    shutdownScript();
    shutdownEngine();
}

void NativeModuleHost::releaseRuntimeScope() {
    vorel_renderable_clear_scope(&runtime);
}

void NativeModuleHost::closeLibraries() {}

} // namespace Vorel

/*
 * Keeps the native modules loaded for one script runtime and passes them its update, solve, render
 * and shutdown steps. The list of modules is guarded by hostMutex, but hooks run over a snapshot
 * of it, after the lock is let go. Teardown has a fixed order: script shutdown, engine shutdown,
 * destruction, and closing the libraries last.
 */
#include "native/NativeModuleHost.h"

#include "app/Logger.h"
#include "native/NativeModuleHostImpl.h"
#include "native/vorel_renderable.h"
#include "scripting/Scripting.h"

#include <dlfcn.h>

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace Vorel {

namespace {

// A shutdown hook that throws must not keep the other modules from being
// shut down, nor their libraries from being closed. The error names the
// module and the hook.
template <typename Hook>
void runShutdownHook(Hook&& hook) {
    try {
        hook();
    } catch (const std::exception& error) {
        Logger::error(error.what());
    }
}

} // namespace

NativeModuleHost::Impl::Impl(Scripting& runtime)
    : runtime(runtime) {
    publishScriptTable(*this);
}

// Copies the shared pointers under the lock, so the entries stay alive while the caller walks them
// and the list may grow meanwhile. A module appended after the copy is first seen by the next
// pass.
std::vector<std::shared_ptr<PluginEntry>> NativeModuleHost::Impl::snapshot() const {
    std::lock_guard lock(hostMutex);
    return entries;
}

void NativeModuleHost::Impl::append(std::shared_ptr<PluginEntry> entry) {
    std::lock_guard lock(hostMutex);
    entries.push_back(std::move(entry));
}

NativeModuleHost::NativeModuleHost(Scripting& runtime)
    : impl(std::make_shared<Impl>(runtime)) {}

// The order matters: the destroy hooks are code inside the libraries, so these must still be
// loaded when destroy() runs. Calling destroy() earlier does no harm, as a second run finds the
// list empty.
NativeModuleHost::~NativeModuleHost() {
    destroy();
    closeLibraries();
}

NativeModulesFactory NativeModuleHost::factory() {
    return [](Scripting& runtime) { return std::make_unique<NativeModuleHost>(runtime); };
}

bool NativeModuleHost::isSafeModuleName(const std::string& name) {
    // Accepts ASCII letters, digits, '_' and '-' only. "my-mod_2" passes, while an empty name or
    // one with a dot or slash, such as "../x", does not.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

JSModuleDef* NativeModuleHost::load(JSContext* ctx, const char* specifier) {
    return loadNativeModuleInto(*impl, ctx, specifier);
}

void NativeModuleHost::setSearchPaths(std::vector<std::string> paths) {
    std::lock_guard lock(impl->hostMutex);
    impl->searchPaths = std::move(paths);
}

void NativeModuleHost::setCapability(std::string name, unsigned version, const void* table) {
    impl->setCapability(std::move(name), version, table);
}

void NativeModuleHost::retainLoaderContext(std::shared_ptr<void> context) {
    // Declared before the lock so that it is destroyed after it: the old context's cleanup then
    // runs with hostMutex already released and cannot block on it.
    std::shared_ptr<void> released;
    std::lock_guard lock(impl->hostMutex);
    released = std::exchange(impl->loaderContext, std::move(context));
}

bool NativeModuleHost::isClosing() const {
    return impl->isClosing();
}

const VorelPluginHostApi& NativeModuleHost::openModuleApi(std::string name) {
    return impl->openModule(std::move(name)).tables().hostApi;
}

bool NativeModuleHost::anyProvides(bool (*test)(const VorelPluginInstance&)) const {
    const auto entries = impl->snapshot();
    return std::any_of(entries.begin(), entries.end(),
                       [test](const auto& entry) { return entry->provides(test); });
}

bool NativeModuleHost::needsPeriodicUpdates() const {
    // Script updates and engine solving both count, so a single module with either hook is enough.
    return anyProvides([](const VorelPluginInstance& instance) {
        return instance.scriptUpdate != nullptr || instance.engineSolve != nullptr;
    });
}

bool NativeModuleHost::needsContinuousRendering() const {
    return anyProvides([](const VorelPluginInstance& instance) {
        return instance.engineRender != nullptr || instance.renderBegin != nullptr;
    });
}

// One task serves every module of the step; it does nothing once the
// scripts are shutting down.
void NativeModuleHost::scriptUpdate(double time, double step) {
    auto updated = impl->snapshot();
    // Modules without the hook are dropped before queuing, so a step that no module wants costs no
    // script task.
    std::erase_if(updated, [](const auto& entry) {
        return !entry->provides(
            [](const VorelPluginInstance& instance) { return instance.scriptUpdate != nullptr; });
    });
    if (updated.empty()) {
        return;
    }
    // The task shares ownership of the host's state and of the entries, so they remain valid even
    // if the task runs after the step that queued it. Time and step are copied into it as well.
    impl->runtime.enqueueScriptThreadTask(
        [state = impl, updated = std::move(updated),
         update = VorelPluginUpdate{time, step}](Scripting&) {
            // Checked when the task runs, since shutdown may have begun after it was queued.
            if (state->isClosing()) {
                return;
            }
            for (const auto& entry : updated) {
                entry->call("scriptUpdate", [&update](VorelPluginInstance& instance) {
                    if (instance.scriptUpdate) {
                        instance.scriptUpdate(instance.user, &update);
                    }
                });
            }
        },
        "vorel.plugin.update", false);
}

void NativeModuleHost::engineSolve() {
    // Runs in load order, since entries are appended as they are loaded and the snapshot keeps
    // that order.
    for (const auto& entry : impl->snapshot()) {
        entry->call("engineSolve", [](VorelPluginInstance& instance) {
            if (instance.engineSolve) {
                instance.engineSolve(instance.user);
            }
        });
    }
}

void NativeModuleHost::engineRender() {
    for (const auto& entry : impl->snapshot()) {
        entry->call("engineRender", [](VorelPluginInstance& instance) {
            if (instance.engineRender) {
                instance.engineRender(instance.user);
            }
        });
    }
}

void NativeModuleHost::renderBegin(uint32_t window, double time, double interpolation) {
    // Lives on this stack frame and is passed by pointer, so a hook must copy what it needs before
    // it returns.
    const VorelPluginRenderBegin frame{window, time, interpolation};
    for (const auto& entry : impl->snapshot()) {
        entry->call("renderBegin", [&frame](VorelPluginInstance& instance) {
            if (instance.renderBegin) {
                instance.renderBegin(instance.user, &frame);
            }
        });
    }
}

void NativeModuleHost::shutdownScript() {
    // Set before the first hook runs, so update tasks still waiting in the queue find the host
    // closing and do nothing.
    impl->closing.exchange(true);
    for (const auto& entry : impl->snapshot()) {
        // The claim keeps the hook from running twice for an entry, as destroy() calls this method
        // again after an earlier shutdown.
        if (!entry->claimScriptShutdown()) {
            continue;
        }
        runShutdownHook([&entry] {
            entry->call("shutdownScript", [](VorelPluginInstance& instance) {
                if (instance.shutdownScript) {
                    instance.shutdownScript(instance.user);
                }
            });
        });
    }
}

void NativeModuleHost::shutdownEngine() {
    for (const auto& entry : impl->snapshot()) {
        // A null instance means there is nothing to shut down for this entry, and it is skipped.
        VorelPluginInstance* instance = entry->stopEngine();
        if (instance && instance->shutdownEngine) {
            runShutdownHook([&entry, instance] {
                entry->runAsModule("shutdownEngine",
                                   [instance] { instance->shutdownEngine(instance->user); });
            });
        }
    }
}

// Last loaded first, so a module still finds the modules loaded before it.
void NativeModuleHost::destroy() {
    // Both shutdown passes go through the whole list before the first module is destroyed, so no
    // destroy hook runs ahead of another module's shutdown hook.
    shutdownScript();
    shutdownEngine();
    std::vector<std::shared_ptr<PluginEntry>> destroyed;
    {
        std::lock_guard lock(impl->hostMutex);
        // Takes the entries out under the lock, then works on them without it, so a destroy hook
        // does not run with hostMutex held.
        destroyed.swap(impl->entries);
    }
    for (auto entry = destroyed.rbegin(); entry != destroyed.rend(); ++entry) {
        VorelPluginInstance* instance = (*entry)->finish();
        if (instance && instance->destroy) {
            runShutdownHook([&entry, instance] {
                (*entry)->runAsModule("destroy", [instance] { instance->destroy(instance->user); });
            });
        }
        // The library is only queued here, after its module's destroy hook. It stays loaded while
        // the remaining modules are destroyed.
        if (void* library = (*entry)->takeLibrary()) {
            std::lock_guard lock(impl->hostMutex);
            impl->librariesToClose.push_back(library);
        }
    }
}

void NativeModuleHost::releaseRuntimeScope() {
    // The scope is identified by the address of the runtime, so this clears the renderable handles
    // of this runtime alone.
    vorel_renderable_clear_scope(&impl->runtime);
}

// Destroyed last loaded first, so this closes the libraries in load order.
void NativeModuleHost::closeLibraries() {
    std::vector<void*> libraries;
    {
        std::lock_guard lock(impl->hostMutex);
        libraries.swap(impl->librariesToClose);
    }
    // For modules loaded as A, B, C, destroy() queues C, B, A, and walking that backwards closes
    // A, then B, then C.
    for (auto library = libraries.rbegin(); library != libraries.rend(); ++library) {
        dlclose(*library);
    }
}

} // namespace Vorel

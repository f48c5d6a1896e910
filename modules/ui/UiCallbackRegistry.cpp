/*
 * Installs, finds and retires callback contexts in one locked table that serves every runtime.
 * setCallbackContext either reactivates the attached context of an animation end or registers a
 * new one, which moves the old one under that key to the retired map. The two maps share ownership
 * of the contexts, so the bare address given out stays valid until retire drops the entry.
 * Disabling alone leaves the entry in place.
 */
#include "modules/ui/UiCallbackRegistry.h"

#include "app/Logger.h"
#include "app/Profiler.h"
#include "modules/ui/UserInterfaceInternal.h"
#include "scripting/Scripting.h"

#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

using Module::UserInterfaceInternal::UiCallbackContext;

struct CallbackRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<UiCallbackContext>> byKey;
    // Displaced contexts the C layer may still call, until it releases them.
    std::unordered_map<const UiCallbackContext*, std::shared_ptr<UiCallbackContext>> retired;
    // Runtimes whose clean-up disables their contexts.
    std::unordered_set<const Vorel::Scripting*> hookedRuntimes;
};

CallbackRegistry& registry() {
    static CallbackRegistry instance;
    return instance;
}

// Called with the registry locked after its entries changed: with profiling
// on, the gauge shows whether contexts are released as they should be.
void reportContextCount(const CallbackRegistry& callbacks) {
    static const std::string gauge = "ui.callbackContexts";
    Vorel::Profiler::instance().setGauge(gauge, callbacks.byKey.size() + callbacks.retired.size());
}

bool reusesContext(std::string_view name) {
    // Only position 0 counts: "onAnimationEnd:fade" matches, "onAnimationEnd" without the colon
    // does not.
    return name.rfind("onAnimationEnd:", 0) == 0;
}

std::shared_ptr<UiCallbackContext> attachedContextOf(const std::string& key) {
    CallbackRegistry& callbacks = registry();
    std::lock_guard lock(callbacks.mutex);
    const auto entry = callbacks.byKey.find(key);
    // The runtime's clean-up leaves detached entries in the map, so a key that is found may still
    // be unusable.
    if (entry == callbacks.byKey.end() || entry->second->runtime() == nullptr) {
        return nullptr;
    }
    return entry->second;
}

// One clean-up hook per runtime: a hook per context would pile up for as
// long as the runtime lives, however many contexts were retired meanwhile.
void hookRuntimeClear(Vorel::Scripting& runtime) {
    {
        CallbackRegistry& callbacks = registry();
        std::lock_guard lock(callbacks.mutex);
        if (!callbacks.hookedRuntimes.insert(&runtime).second) {
            return;
        }
    }
    runtime.addClearStateHook([&runtime] {
        {
            // Erased first, so that a later registration hooks the runtime again. The inner block
            // gives the lock back before the clean-up, which takes the same non-recursive mutex.
            CallbackRegistry& callbacks = registry();
            std::lock_guard lock(callbacks.mutex);
            callbacks.hookedRuntimes.erase(&runtime);
        }
        Module::UserInterfaceInternal::clearCallbackContextsForScripting(runtime);
    });
}

void registerContext(const std::shared_ptr<UiCallbackContext>& context) {
    CallbackRegistry& callbacks = registry();
    std::lock_guard lock(callbacks.mutex);
    std::shared_ptr<UiCallbackContext>& entry = callbacks.byKey[context->key()];
    if (entry) {
        // Filed by address, since the key now passes to the new context. Without this the
        // assignment below would drop the registry's share while the C layer may still hold the
        // address.
        callbacks.retired.emplace(entry.get(), entry);
    }
    entry = context;
    reportContextCount(callbacks);
}

void retire(const std::shared_ptr<UiCallbackContext>& context) {
    // Disabled first, so no queued call gets the function once the registry has let go of the
    // context.
    context->disable(true);
    CallbackRegistry& callbacks = registry();
    std::lock_guard lock(callbacks.mutex);
    const auto entry = callbacks.byKey.find(context->key());
    // A newer context may hold the key by now; its entry then stays and only the retired one goes.
    if (entry != callbacks.byKey.end() && entry->second == context) {
        callbacks.byKey.erase(entry);
    }
    callbacks.retired.erase(context.get());
    reportContextCount(callbacks);
}

void retireUnlessHeld(const std::shared_ptr<UiCallbackContext>& context) {
    // A new share may have been made since the last one went: the animation ends, the script
    // installs the callback again, and the context is in use when this task runs.
    if (!context->hasEndHold()) {
        retire(context);
    }
}

// Runs as the last share of an animation's end goes, on whichever thread
// drops it; nothing may escape a deleter.
void releaseAnimationEndContext(const std::shared_ptr<UiCallbackContext>& context) {
    try {
        const bool queued = context->whileAttached([&](Vorel::Scripting& runtime) {
            runtime.enqueueScriptThreadTask(
                [context](Vorel::Scripting&) { retireUnlessHeld(context); }, "ui.releaseCallback",
                true);
        });
        if (!queued) {
            // A detached context has no runtime left to queue on, so it is retired here.
            retireUnlessHeld(context);
        }
    } catch (const std::exception& error) {
        Logger::error(std::string("releasing an animation end failed: ") + error.what());
    }
}

} // namespace

namespace Module::UserInterfaceInternal {

std::string callbackKey(const Vorel::Scripting* runtime, uint32_t window, int32_t element,
                        const char* name) {
    // Runtime address 4096, window 2, element 7 and name onClick give "4096:2:7:onClick". The
    // address keeps equal window numbers of two runtimes apart.
    return std::to_string(reinterpret_cast<uintptr_t>(runtime)) + ":" + std::to_string(window) +
           ":" + std::to_string(element) + ":" + name;
}

UiCallbackContext* setCallbackContext(uint32_t window, int32_t element, const char* name,
                                      Vorel::Scripting& runtime, qjs::Value callback) {
    if (runtime.isScriptThreadRunning() && !runtime.isScriptThread()) {
        Logger::error(std::string("setCallbackContext called off script thread for ") + name);
        releaseOnScriptThread(runtime, std::move(callback));
        return nullptr;
    }
    std::string key = callbackKey(&runtime, window, element, name);
    if (reusesContext(name)) {
        // Reuse keeps the address, so a pointer the C layer already has reaches the new function.
        if (auto reused = attachedContextOf(key);
            reused && reused->reactivate(std::move(callback))) {
            return reused.get();
        }
    }
    hookRuntimeClear(runtime);
    auto context = UiCallbackContext::create(runtime, std::move(callback), std::move(key));
    registerContext(context);
    return context.get();
}

void clearCallbackContext(uint32_t window, int32_t element, const char* name,
                          Vorel::Scripting& runtime) {
    std::shared_ptr<UiCallbackContext> context;
    {
        CallbackRegistry& callbacks = registry();
        std::lock_guard lock(callbacks.mutex);
        const auto entry = callbacks.byKey.find(callbackKey(&runtime, window, element, name));
        if (entry == callbacks.byKey.end()) {
            return;
        }
        context = entry->second;
    }
    // The owner is kept, so installing an animation end again can reactivate this context: created
    // as generation 1, cleared to 2, reinstalled as 3.
    context->disable(false);
}

void releaseInputCallback(void* user) {
    // Takes a share at once, so the context outlives its removal from the registry. user must
    // point to a context some shared_ptr still owns, as shared_from_this throws otherwise.
    const auto context = static_cast<UiCallbackContext*>(user)->shared_from_this();
    const bool queued = context->whileAttached([&](Vorel::Scripting& runtime) {
        runtime.enqueueScriptThreadTask([context](Vorel::Scripting&) { retire(context); },
                                        "input.releaseCallback", true);
    });
    if (!queued) {
        retire(context);
    }
}

std::shared_ptr<void> holdAnimationEndContext(UiCallbackContext& context) {
    return context.shareEndHold(&releaseAnimationEndContext);
}

std::vector<std::shared_ptr<UiCallbackContext>> registeredCallbackContexts() {
    CallbackRegistry& callbacks = registry();
    std::lock_guard lock(callbacks.mutex);
    std::vector<std::shared_ptr<UiCallbackContext>> all;
    all.reserve(callbacks.byKey.size() + callbacks.retired.size());
    for (const auto& [key, context] : callbacks.byKey) {
        all.push_back(context);
    }
    for (const auto& [address, context] : callbacks.retired) {
        all.push_back(context);
    }
    return all;
}

void clearCallbackContextsForScripting(Vorel::Scripting& runtime) {
    // Works on a copied list, so the registry is not locked while contexts free or queue their
    // script values.
    for (const auto& context : registeredCallbackContexts()) {
        context->disableIfOwnedBy(runtime);
    }
}

void clearAllCallbackContexts() {
    for (const auto& context : registeredCallbackContexts()) {
        // Detaches each context whatever its runtime, but leaves the entries in the maps.
        context->disable(true);
    }
}

} // namespace Module::UserInterfaceInternal

#pragma once

#include "native/PluginCallScope.h"
#include "native/vorel_plugin.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace Vorel {

// One loaded native module: its library, its instance and how far it has
// been shut down. Hooks enter only while it is active and are counted, so
// that the shutdown steps wait for calls in progress; each shutdown hook
// runs at most once.
class PluginEntry {
public:
    // owner: the module's input key; name: what its errors call it.
    PluginEntry(void* library, VorelPluginInstance* instance, const void* owner, std::string name);
    PluginEntry(const PluginEntry&) = delete;
    PluginEntry& operator=(const PluginEntry&) = delete;

    // Runs hook(instance) while the module is active, as runAsModule does;
    // what it throws passes on once the call is counted out.
    template <typename Hook>
    void call(const char* hookName, Hook&& hook) {
        VorelPluginInstance* instance = enter();
        if (!instance) {
            return;
        }
        const InFlight counted(*this);
        runAsModule(hookName, [&] { hook(*instance); });
    }

    // Runs one hook of the module under its own input key. Whatever the hook
    // throws passes on as an error that names the module and the hook.
    template <typename Hook>
    void runAsModule(const char* hookName, Hook&& hook) const {
        const PluginCallScope scope(owner);
        try {
            hook();
        } catch (...) {
            rethrowNamed(hookName);
        }
    }

    // Whether the instance (while it has not been destroyed) has a hook the test accepts.
    bool provides(const std::function<bool(const VorelPluginInstance&)>& test) const;

    // True once, for the caller that is to run the script-shutdown hook.
    bool claimScriptShutdown();
    // Deactivates the module and waits for its hooks in progress; the
    // instance whose engine-shutdown hook is due, once, else null.
    VorelPluginInstance* stopEngine();
    // Deactivates, waits, and takes the instance whose destroy hook is due,
    // once, else null.
    VorelPluginInstance* finish();
    // The library handle, handed over once.
    void* takeLibrary();

private:
    class InFlight {
    public:
        explicit InFlight(PluginEntry& entry)
            : entry(entry) {}
        ~InFlight() { entry.leave(); }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;

    private:
        PluginEntry& entry;
    };

    VorelPluginInstance* enter();
    void leave();
    [[noreturn]] void rethrowNamed(const char* hookName) const;
    void waitUntilIdle(std::unique_lock<std::mutex>& lock);

    void* library;
    VorelPluginInstance* instance;
    const void* owner;
    std::string name;
    mutable std::mutex mutex;
    std::condition_variable idle;
    int inFlight = 0;
    bool active = true;
    bool scriptShutDown = false;
    bool engineShutDown = false;
    bool destroyed = false;
};

} // namespace Vorel

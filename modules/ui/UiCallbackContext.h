#pragma once

// One script function handed to the UI C layer: its address is the user
// pointer the C layer passes back. The function is called only on the script
// thread and only while the context is active; its value is freed on the
// script thread while that thread runs.

#include "scripting/qjs/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Vorel {
class Scripting;
}

namespace Module::UserInterfaceInternal {

// Frees `value` on the runtime's script thread by a "ui.releaseCallback" task
// (for callers on another thread while that thread runs).
void releaseOnScriptThread(Vorel::Scripting& runtime, qjs::Value value);

class UiCallbackContext : public std::enable_shared_from_this<UiCallbackContext> {
public:
    // Active, generation 1; the registry disables and detaches it at the
    // runtime's clean-up.
    static std::shared_ptr<UiCallbackContext> create(Vorel::Scripting& runtime, qjs::Value callback,
                                                     std::string key);

    UiCallbackContext(const UiCallbackContext&) = delete;
    UiCallbackContext& operator=(const UiCallbackContext&) = delete;

    const std::string& key() const { return registryKey; }

    // Null once detached from its runtime.
    Vorel::Scripting* runtime() const;

    // Takes `callback` in place of the current function (script thread) and
    // makes the context active again under a new generation; false, with
    // nothing changed, when the context is detached.
    bool reactivate(qjs::Value callback);

    // Ends every call of the function: a new generation, inactive, the value
    // freed (by a "ui.releaseCallback" task when another thread disables a
    // context whose script thread runs). `forgetRuntime` detaches it for good.
    void disable(bool forgetRuntime);

    // Runs `queue` with the runtime and current generation while the context
    // is active and attached, under the context's lock, so no disable comes
    // between the check and the queueing. False when it was not run.
    bool whileActive(const std::function<void(Vorel::Scripting&, uint64_t generation)>& queue);

    // Runs `queue` with the runtime, under the context's lock, while the
    // context is attached (active or not). False when it was not run.
    bool whileAttached(const std::function<void(Vorel::Scripting&)>& queue);

    // Disables and detaches the context when `runtime` registered it.
    void disableIfOwnedBy(const Vorel::Scripting& runtime);

    // A reference to the function when the context is still active in
    // `generation` (script thread).
    std::optional<qjs::Value> callbackOf(uint64_t generation) const;

    // A reference to the function while the context is active and attached
    // (script thread).
    std::optional<qjs::Value> activeCallback() const;

    // A share of the context for the C layer to keep while it may end an
    // animation with it: every installation shares one, so reinstalling the
    // context keeps it, and `release` runs with the context when the last
    // share goes.
    std::shared_ptr<void>
    shareEndHold(const std::function<void(const std::shared_ptr<UiCallbackContext>&)>& release);
    // Whether a share is still kept.
    bool hasEndHold() const;

    // The generation; a test's view of reuse and disabling.
    uint64_t currentGeneration() const;
    bool isActive() const;

private:
    UiCallbackContext(Vorel::Scripting& runtime, qjs::Value callback, std::string key);

    // Recursive: a holder of the lock may disable the context.
    mutable std::recursive_mutex mutex;
    Vorel::Scripting* owner;
    qjs::Value callback;
    bool active = true;
    uint64_t generation = 1;
    const std::string registryKey;
    std::weak_ptr<void> endHold;
};

} // namespace Module::UserInterfaceInternal

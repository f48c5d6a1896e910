/*
 * Holds one script function for the UI layer and decides whether a call queued earlier may still
 * reach it. Work is queued through whileActive, which hands out the current generation; the task
 * later gives that number to callbackOf, which yields the function only if nothing was disabled or
 * reactivated in between. The changing state sits under one recursive lock, and a context once
 * detached from its runtime cannot be made active again.
 */
#include "modules/ui/UiCallbackContext.h"

#include "scripting/Scripting.h"

namespace Module::UserInterfaceInternal {

void releaseOnScriptThread(Vorel::Scripting& runtime, qjs::Value value) {
    // Copies of the task share this one holder, so the value is emptied inside the task, whichever
    // thread drops the last copy.
    auto held = std::make_shared<qjs::Value>(std::move(value));
    runtime.enqueueScriptThreadTask([held](Vorel::Scripting&) { *held = qjs::Value(); },
                                    "ui.releaseCallback");
}

UiCallbackContext::UiCallbackContext(Vorel::Scripting& runtime, qjs::Value callback,
                                     std::string key)
    : owner(&runtime)
    , callback(std::move(callback))
    , registryKey(std::move(key)) {}

std::shared_ptr<UiCallbackContext> UiCallbackContext::create(Vorel::Scripting& runtime,
                                                             qjs::Value callback, std::string key) {
    // The constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<UiCallbackContext>(
        new UiCallbackContext(runtime, std::move(callback), std::move(key)));
}

Vorel::Scripting* UiCallbackContext::runtime() const {
    std::lock_guard lock(mutex);
    return owner;
}

bool UiCallbackContext::reactivate(qjs::Value replacement) {
    std::lock_guard lock(mutex);
    if (owner == nullptr) {
        return false;
    }
    callback = std::move(replacement);
    ++generation;
    active = true;
    return true;
}

void UiCallbackContext::disable(bool forgetRuntime) {
    std::lock_guard lock(mutex);
    ++generation;
    active = false;
    // Read before the owner may be forgotten, since a detaching call still needs the runtime to
    // hand the value over.
    Vorel::Scripting* const runtime = owner;
    if (forgetRuntime) {
        owner = nullptr;
    }
    qjs::Value released = std::move(callback);
    callback = qjs::Value();
    if (runtime != nullptr && runtime->isScriptThreadRunning() && !runtime->isScriptThread()) {
        // Only the script thread may free a script value while it runs.
        releaseOnScriptThread(*runtime, std::move(released));
    }
}

bool UiCallbackContext::whileActive(
    const std::function<void(Vorel::Scripting&, uint64_t generation)>& queue) {
    std::lock_guard lock(mutex);
    if (!active || owner == nullptr) {
        return false;
    }
    // queue must not wait for the script thread: that thread may itself be waiting for this lock
    // in callbackOf.
    queue(*owner, generation);
    return true;
}

bool UiCallbackContext::whileAttached(const std::function<void(Vorel::Scripting&)>& queue) {
    std::lock_guard lock(mutex);
    if (owner == nullptr) {
        return false;
    }
    queue(*owner);
    return true;
}

void UiCallbackContext::disableIfOwnedBy(const Vorel::Scripting& runtime) {
    std::lock_guard lock(mutex);
    if (owner == &runtime) {
        disable(true);
    }
}

std::optional<qjs::Value> UiCallbackContext::callbackOf(uint64_t expected) const {
    std::lock_guard lock(mutex);
    // A call queued in generation 1 stays dead after a disable (2) and a reactivate (3): active is
    // true again, but 3 is not 1.
    if (!active || generation != expected) {
        return std::nullopt;
    }
    return callback;
}

std::optional<qjs::Value> UiCallbackContext::activeCallback() const {
    std::lock_guard lock(mutex);
    if (!active || owner == nullptr) {
        return std::nullopt;
    }
    return callback;
}

uint64_t UiCallbackContext::currentGeneration() const {
    std::lock_guard lock(mutex);
    return generation;
}

bool UiCallbackContext::isActive() const {
    std::lock_guard lock(mutex);
    return active;
}

std::shared_ptr<void> UiCallbackContext::shareEndHold(
    const std::function<void(const std::shared_ptr<UiCallbackContext>&)>& release) {
    std::lock_guard lock(mutex);
    // While a share lives it is handed out again and the release passed now is ignored; the one
    // given first stays.
    if (auto kept = endHold.lock()) {
        return kept;
    }
    // The deleter lets go of the context when it runs: its weak share here
    // keeps the deleter itself until the context goes.
    std::shared_ptr<void> hold(static_cast<void*>(this),
                               [self = shared_from_this(), release](void*) mutable {
                                   const auto context = std::move(self);
                                   release(context);
                               });
    endHold = hold;
    return hold;
}

bool UiCallbackContext::hasEndHold() const {
    std::lock_guard lock(mutex);
    return !endHold.expired();
}

} // namespace Module::UserInterfaceInternal

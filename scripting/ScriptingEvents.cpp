/*
 * Keeps script callbacks by event name and calls them in the order they were added. Scripts reach
 * it through the Vorel/Event module, while native code calls trigger directly, as the script loop
 * does for preRender. listenerNames repeats, under its own mutex, the names that have a listener,
 * so hasEventListeners never touches the callbacks.
 */
#include "scripting/Scripting.h"

#include <algorithm>
#include <utility>

namespace Vorel {

void Scripting::eventsModule() {
    context()
        .addModule("Vorel/Event")
        .function("emit", [this](std::string eventName,
                                 qjs::Value value) { trigger(eventName, std::move(value)); })
        .function("on", [this](std::string eventName,
                               qjs::Value listener) { addListener(eventName, listener); })
        .function("off", [this](std::string eventName,
                                qjs::Value listener) { removeListener(eventName, listener); })
        .function("offAll", [this](std::string eventName) { removeAllListeners(eventName); });
}

void Scripting::trigger(const std::string& eventName, qjs::Value value) {
    const auto found = listeners.find(eventName);
    if (found == listeners.end()) {
        return;
    }
    // A copy, so that listeners added or removed meanwhile do not change this dispatch.
    const std::vector<qjs::Value> dispatched = found->second;
    for (const qjs::Value& listener : dispatched) {
        // Printing takes the pending exception out of the context, so a listener that throws does
        // not keep later ones from running.
        try {
            listener.call(value);
        } catch (const qjs::exception& failure) {
            printJSException(failure.context());
        }
    }
}

void Scripting::trigger(const std::string& eventName) {
    // Listeners get an empty object, not undefined, so reading a property of it does not throw.
    trigger(eventName, context().newObject());
}

bool Scripting::hasEventListeners(const std::string& eventName) const {
    std::lock_guard lock(listenerNamesMutex);
    return listenerNames.contains(eventName);
}

void Scripting::addListener(const std::string& eventName, const qjs::Value& listener) {
    auto& registered = listeners[eventName];
    // Adding the same listener twice keeps one entry: one emit calls it once and one off removes
    // it.
    const bool known = std::ranges::any_of(
        registered, [&](const qjs::Value& entry) { return entry.sameAs(listener); });
    if (known) {
        return;
    }
    registered.push_back(listener);
    std::lock_guard lock(listenerNamesMutex);
    listenerNames.insert(eventName);
}

void Scripting::removeListener(const std::string& eventName, const qjs::Value& listener) {
    auto& registered = listeners[eventName];
    const auto found = std::ranges::find_if(
        registered, [&](const qjs::Value& entry) { return entry.sameAs(listener); });
    if (found == registered.end()) {
        return;
    }
    registered.erase(found);
    // With two listeners, the first removal keeps the name and the second drops it. The empty list
    // stays in the map, where trigger finds nothing to call.
    if (registered.empty()) {
        forgetListenerName(eventName);
    }
}

void Scripting::removeAllListeners(const std::string& eventName) {
    listeners[eventName].clear();
    forgetListenerName(eventName);
}

void Scripting::forgetListenerName(const std::string& eventName) {
    std::lock_guard lock(listenerNamesMutex);
    listenerNames.erase(eventName);
}

} // namespace Vorel

/*
 * Turns C callbacks from the compositor into script events. Each callback passes the runtime
 * pointer it was registered with, an event name and a small closure to queueEvent, which puts a
 * task on the script queue. When that task runs, it builds the payload object in the runtime's
 * current context and triggers the event. The resize hook takes the same path, but is a C++
 * closure set on the compositor instead of an entry in a callback table.
 */
#include "modules/compositor/WindowEvents.h"

#include "compositor/Compositor.h"
#include "compositor/tesk_compositor.h"
#include "modules/compositor/ObjectBuilder.h"
#include "scripting/Scripting.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Module {

namespace {

// Queues the event for the runtime named by `opaque` (none: nothing); `fill`
// sets the payload's properties in their order.
template <typename Fill>
void queueEvent(void* opaque, const char* name, Fill fill) {
    // Tested before anything is queued, so a callback without a runtime drops its event without an
    // error.
    if (opaque == nullptr) {
        return;
    }
    // The task runs after this call has returned, so it owns `fill`, and `fill` must capture by
    // value. `name` is kept as a bare pointer and has to outlive the task, which the string
    // literals used here do.
    static_cast<Vorel::Scripting*>(opaque)->enqueueScriptThreadTask(
        [name, fill = std::move(fill)](Vorel::Scripting& scripting) {
            ObjectBuilder payload(scripting.contextHandle());
            fill(payload);
            scripting.trigger(name, std::move(payload.object));
        },
        std::string("compositor.") + name);
}

// Signed 32-bit, as scripts get ids, times and masks of these events.
int32_t signedValue(uint32_t value) {
    // Values from 2^31 up come out negative: 3000000000 becomes -1294967296, and 0xFFFFFFFF
    // becomes -1.
    return static_cast<int32_t>(value);
}

void queueKey(void* opaque, const char* name, uint32_t window, uint32_t key, uint32_t timeMs) {
    queueEvent(opaque, name, [window, key, timeMs](ObjectBuilder& payload) {
        payload.integer("key", signedValue(key))
            .integer("time", signedValue(timeMs))
            .integer("id", signedValue(window));
    });
}

void queueText(void* opaque, const char* name, uint32_t window, const char* utf8) {
    // The closure's copy of the text is made here, while the callback is still running, so the
    // task does not read `utf8` later. A null pointer gives an empty string.
    queueEvent(opaque, name,
               [window, text = std::string(utf8 ? utf8 : "")](ObjectBuilder& payload) {
                   payload.text("text", text).integer("id", signedValue(window));
               });
}

void windowClosed(void* opaque, uint32_t window) {
    queueEvent(opaque, "windowClosed",
               [window](ObjectBuilder& payload) { payload.integer("id", signedValue(window)); });
}

void keyDown(void* opaque, uint32_t window, uint32_t key, uint32_t timeMs) {
    queueKey(opaque, "keyDown", window, key, timeMs);
}

void keyUp(void* opaque, uint32_t window, uint32_t key, uint32_t timeMs) {
    queueKey(opaque, "keyUp", window, key, timeMs);
}

void keyRepeat(void* opaque, uint32_t window, uint32_t key, uint32_t timeMs) {
    queueKey(opaque, "keyRepeat", window, key, timeMs);
}

void textInput(void* opaque, uint32_t window, const char* utf8) {
    queueText(opaque, "textInput", window, utf8);
}

void textRepeat(void* opaque, uint32_t window, const char* utf8) {
    queueText(opaque, "textRepeat", window, utf8);
}

void keyModifiers(void* opaque, uint32_t window, uint32_t depressed, uint32_t latched,
                  uint32_t locked, uint32_t group) {
    queueEvent(opaque, "keyModifiers",
               [window, depressed, latched, locked, group](ObjectBuilder& payload) {
                   payload.integer("depressed", signedValue(depressed))
                       .integer("latched", signedValue(latched))
                       .integer("locked", signedValue(locked))
                       .integer("group", signedValue(group))
                       .integer("id", signedValue(window));
               });
}

void windowFocusChanged(void* opaque, uint32_t window, bool focused) {
    queueEvent(opaque, "windowFocusChanged", [window, focused](ObjectBuilder& payload) {
        payload.number("id", window).flag("focused", focused);
    });
}

void windowOutputStateChanged(void* opaque, uint32_t window, bool active) {
    queueEvent(opaque, "windowOutputStateChanged", [window, active](ObjectBuilder& payload) {
        payload.number("id", window).text("state", active ? "active" : "suspended");
    });
}

void displaysChanged(void* opaque) {
    // The empty closure adds no properties, yet listeners still get a payload object.
    queueEvent(opaque, "displaysChanged", [](ObjectBuilder&) {});
}

} // namespace

void installWindowResizedHook(Vorel::Scripting& runtime, Tesk::Compositor& compositor) {
    // The hook holds the runtime by reference, so the runtime must live as long as the hook can be
    // called.
    compositor.setWindowResizedHook([&runtime](uint32_t window, int32_t width, int32_t height) {
        queueEvent(&runtime, "windowResized", [window, width, height](ObjectBuilder& payload) {
            payload.integer("id", signedValue(window))
                .integer("width", width)
                .integer("height", height);
        });
    });
}

void registerWindowEvents(Vorel::Scripting& runtime) {
    // The entries are matched to the struct's fields by position. keyDown, keyUp and keyRepeat
    // share one signature, as do textInput and textRepeat, so swapping them would still compile
    // but send the wrong event names.
    const TeskCompositorCallbacks callbacks{&runtime,  windowClosed, keyDown,    keyUp,
                                            keyRepeat, textInput,    textRepeat, keyModifiers};
    tesk_set_compositor_callbacks(&callbacks);
    const TeskRawCallbacks rawCallbacks{&runtime, windowFocusChanged, windowOutputStateChanged,
                                        displaysChanged};
    tesk_set_raw_callbacks(&rawCallbacks);
}

} // namespace Module

/*
 * Connects the pointer, keyboard and text-input recorders to the seat of one window. The registry
 * handler binds the seat and the text-input manager, and the seat's capabilities event then hands
 * the pointer and keyboard to their recorders. All proxies live on the window's connection, so the
 * window must outlive this object.
 */
#include "tests/support/wayland/InputRecorder.h"

#include "text-input-unstable-v3-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace TeskTest {

namespace {

// Version 5 has pointer frames, axis sources and discrete steps and lets
// devices be released; version 8 would replace discrete steps.
constexpr uint32_t oldestSeatVersion = 5;
// Upper limit for binding: a compositor offering version 9 is bound at 7, one offering 6 at 6.
constexpr uint32_t seatVersion = 7;

} // namespace

InputRecorder::InputRecorder(TestToplevel& window)
    : window_(window) {
    static const wl_registry_listener listener = {
        .global = &InputRecorder::onGlobal,
        .global_remove = &InputRecorder::onGlobalRemove,
    };
    registry_ = wl_display_get_registry(window.display());
    wl_registry_add_listener(registry_, &listener, this);
    // This round trip delivers the globals, so the seat and manager are known, or known to be
    // absent, when it returns.
    window.roundtrip();
    if (!seat_ || !textInputManager_) {
        // A constructor that throws gets no destructor call, so the proxies must be given back
        // here.
        release();
        throw std::runtime_error(
            "the compositor offers no wl_seat (version 5) or zwp_text_input_manager_v3");
    }
    text_ = std::make_unique<InputTextRecorder>(window.display(), textInputManager_, seat_);
    // The seat was bound during the first round trip, so its capabilities may arrive only now.
    // This also gets the text input request processed before the constructor returns.
    window.roundtrip();
}

InputRecorder::~InputRecorder() {
    release();
}

// Runs once per object, from the destructor or the failing constructor. Children go before the
// objects they came from: the text input before its manager, pointer and keyboard before the seat.
// Either global may be null here.
void InputRecorder::release() {
    text_.reset();
    pointer_.setAvailable(seat_, false);
    keyboard_.setAvailable(seat_, false);
    if (textInputManager_)
        zwp_text_input_manager_v3_destroy(textInputManager_);
    if (seat_)
        wl_seat_release(seat_);
    wl_registry_destroy(registry_);
}

void InputRecorder::onGlobal(void* data, wl_registry* registry, uint32_t name,
                             const char* interface, uint32_t version) {
    auto* self = static_cast<InputRecorder*>(data);
    // The first seat that is new enough wins; later ones and those below version 5 are skipped,
    // which the constructor reports as no seat.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_ &&
        version >= oldestSeatVersion) {
        static const wl_seat_listener seatListener = {
            .capabilities = &InputRecorder::onCapabilities,
            .name = &InputRecorder::onName,
        };
        self->seat_ = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, seatVersion)));
        wl_seat_add_listener(self->seat_, &seatListener, self);
    } else if (std::strcmp(interface, zwp_text_input_manager_v3_interface.name) == 0) {
        self->textInputManager_ = static_cast<zwp_text_input_manager_v3*>(
            wl_registry_bind(registry, name, &zwp_text_input_manager_v3_interface, 1));
    }
}

// Must exist although it does nothing, because libwayland aborts when an event has no handler.
void InputRecorder::onGlobalRemove(void*, wl_registry*, uint32_t) {}

void InputRecorder::onCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto* self = static_cast<InputRecorder*>(data);
    // The event carries the complete set each time, so a missing bit means the device is gone and
    // its recorder lets go of it.
    self->pointer_.setAvailable(seat, capabilities & WL_SEAT_CAPABILITY_POINTER);
    self->keyboard_.setAvailable(seat, capabilities & WL_SEAT_CAPABILITY_KEYBOARD);
}

void InputRecorder::onName(void*, wl_seat*, const char*) {}

} // namespace TeskTest

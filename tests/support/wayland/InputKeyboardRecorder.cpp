/*
 * Turns the raw key codes of a wl_keyboard into key events with keysym, modifiers and text. The
 * compositor's keymap event builds an xkb state, modifiers events keep that state current, and
 * each key event is looked up in it and appended to the history. Lookups therefore depend on the
 * order in which the compositor sends these events. The listener runs while the owning connection
 * is dispatched.
 */
#include "tests/support/wayland/InputKeyboardRecorder.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <stdexcept>

namespace TeskTest {

namespace {

// Wayland key codes are evdev codes; xkb's are offset by 8.
constexpr uint32_t evdevOffset = 8;

} // namespace

InputKeyboardRecorder::InputKeyboardRecorder()
    : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
    if (!context_)
        throw std::runtime_error("cannot create an xkb context");
}

InputKeyboardRecorder::~InputKeyboardRecorder() {
    release();
    dropKeymap();
    xkb_context_unref(context_);
}

// Safe to repeat: a second call with true keeps the keyboard already held, so no key is recorded
// twice through two proxies.
void InputKeyboardRecorder::setAvailable(wl_seat* seat, bool available) {
    if (!available) {
        release();
        return;
    }
    if (keyboard_)
        return;
    static const wl_keyboard_listener listener = {
        .keymap = &InputKeyboardRecorder::onKeymap,
        .enter = &InputKeyboardRecorder::onEnter,
        .leave = &InputKeyboardRecorder::onLeave,
        .key = &InputKeyboardRecorder::onKey,
        .modifiers = &InputKeyboardRecorder::onModifiers,
        .repeat_info = &InputKeyboardRecorder::onRepeatInfo,
    };
    keyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(keyboard_, &listener, this);
}

// Ends focus as well, since no leave event can arrive once the proxy is gone. The recorded keys
// stay readable.
void InputKeyboardRecorder::release() {
    if (keyboard_)
        wl_keyboard_release(keyboard_);
    keyboard_ = nullptr;
    focused_ = false;
}

// The unref calls accept null, so this also works before any keymap has arrived.
void InputKeyboardRecorder::dropKeymap() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    state_ = nullptr;
    keymap_ = nullptr;
}

std::string InputKeyboardRecorder::typedText() const {
    std::string text;
    for (const KeyEvent& key : keys_)
        text += key.text;
    return text;
}

void InputKeyboardRecorder::onKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd,
                                     uint32_t size) {
    auto* self = static_cast<InputKeyboardRecorder*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
        self->loadKeymap(fd, size);
    // The descriptor belongs to this client for every format, so it is closed even when the keymap
    // is ignored. A mapping would outlive the close anyway.
    close(fd);
}

void InputKeyboardRecorder::loadKeymap(int32_t fd, uint32_t size) {
    // Private mapping is required from seat version 7 on, where a shared one may fail. If mapping
    // fails, the previous keymap stays in use.
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text == MAP_FAILED)
        return;
    // Clears both pointers first, so a text that doesn't compile leaves no state; keys are then
    // recorded with keysym 0, no modifiers and no text.
    dropKeymap();
    keymap_ = xkb_keymap_new_from_string(context_, static_cast<const char*>(text),
                                         XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (keymap_)
        state_ = xkb_state_new(keymap_);
}

void InputKeyboardRecorder::onEnter(void* data, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {
    static_cast<InputKeyboardRecorder*>(data)->focused_ = true;
}

void InputKeyboardRecorder::onLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
    static_cast<InputKeyboardRecorder*>(data)->focused_ = false;
}

void InputKeyboardRecorder::onKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key,
                                  uint32_t state) {
    static_cast<InputKeyboardRecorder*>(data)->recordKey(key,
                                                         state == WL_KEYBOARD_KEY_STATE_PRESSED);
}

// Reads the state without changing it. Only onModifiers updates it, so a key sees the modifiers
// announced before it: pressing Control itself doesn't list "Control" unless it was already
// active.
void InputKeyboardRecorder::recordKey(uint32_t key, bool pressed) {
    KeyEvent event;
    event.pressed = pressed;
    if (state_) {
        // Key code 30 (KEY_A) is looked up as 38, which gives the keysym for "a" under a US layout
        // without modifiers.
        event.keysym = xkb_state_key_get_one_sym(state_, key + evdevOffset);
        event.modifiers = modifiers();
        if (pressed) {
            char text[64] = {};
            xkb_state_key_get_utf8(state_, key + evdevOffset, text, sizeof text);
            event.text = text;
        }
    }
    keys_.push_back(std::move(event));
}

std::vector<std::string> InputKeyboardRecorder::modifiers() const {
    std::vector<std::string> names;
    if (!state_)
        return names;
    // Names come out in the keymap's index order, not in the order the keys were pressed.
    for (xkb_mod_index_t index = 0; index < xkb_keymap_num_mods(keymap_); ++index) {
        if (xkb_state_mod_index_is_active(state_, index, XKB_STATE_MODS_EFFECTIVE) > 0)
            names.emplace_back(xkb_keymap_mod_get_name(keymap_, index));
    }
    return names;
}

void InputKeyboardRecorder::onModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed,
                                        uint32_t latched, uint32_t locked, uint32_t group) {
    auto* self = static_cast<InputKeyboardRecorder*>(data);
    // Wayland sends a single, already effective layout group, so it goes in as the locked layout
    // while the depressed and latched layouts stay 0.
    if (self->state_)
        xkb_state_update_mask(self->state_, depressed, latched, locked, 0, 0, group);
}

void InputKeyboardRecorder::onRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

} // namespace TeskTest

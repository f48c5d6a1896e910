/*
 * Receives the seat's keyboard events and passes them to the window that has the focus. enter
 * records that window, and key, modifiers and leave look it up again and do nothing without one.
 * Each key press feeds three places: the focus keys, which decide what releases the window hears,
 * the XKB state, which yields text, and the window's key repeat. Keymap and repeat rate belong to
 * the session and are taken in whether or not a window has the focus.
 */
#include "platform/wayland/KeyboardEvents.h"

#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSession.h"

#include <unistd.h>

namespace {

// XKB numbers keys from evdev's codes plus 8.
constexpr uint32_t xkbOffset = 8;

WaylandClient* focused(WaylandSession& session) {
    return session.registry().client(session.seat().keyboardFocus);
}

// The keyboard-focus window of the listener's session; null without either.
WaylandClient* focused(void* data) {
    return data == nullptr ? nullptr : focused(*static_cast<WaylandSession*>(data));
}

// Leaving, the window must take every key as lifted: it hears the release of
// each key pressed in it and still held, and that no modifier is in effect.
void liftKeys(WaylandSession& session, WaylandClient& client) {
    const FocusKeys::Left left = session.seat().focusKeys.leave();
    // A leave event carries no time, so the releases are stamped from the session clock, in
    // milliseconds cut to the protocol's 32 bits.
    const auto timeMs = static_cast<uint32_t>(session.clockNs() / 1000000);
    for (const uint32_t key : left.keys) {
        client.key_event(key, WL_KEYBOARD_KEY_STATE_RELEASED, timeMs);
    }
    if (left.modifiers && client.on_modifiers) {
        client.on_modifiers(0, 0, 0, 0);
    }
}

} // namespace

// libwayland calls these by position, so their order must match the fields of
// wl_keyboard_listener.
const wl_keyboard_listener KeyboardEvents::listener = {
    &KeyboardEvents::keymap, &KeyboardEvents::enter,     &KeyboardEvents::leave,
    &KeyboardEvents::key,    &KeyboardEvents::modifiers, &KeyboardEvents::repeatInfo};

void KeyboardEvents::keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    if (data != nullptr && format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        auto& session = *static_cast<WaylandSession*>(data);
        session.keyboardState().compileFromFd(fd, size);
        session.syncClients();
    }
    // The descriptor is this process's to close, also when the format is not one it reads.
    close(fd);
}

void KeyboardEvents::enter(void* data, wl_keyboard*, uint32_t serial, wl_surface* surface,
                           wl_array*) {
    if (data == nullptr) {
        return;
    }
    auto& session = *static_cast<WaylandSession*>(data);
    WaylandSeat& seat = session.seat();
    seat.keyboardFocus = session.registry().owner(surface);
    // The keys already held are not the window's: it hears neither their
    // press nor their release.
    seat.focusKeys.restart();
    // A serial is noted just when the surface belongs to a known window.
    if (focused(session) != nullptr) {
        seat.serials().noteInput(serial);
    }
}

void KeyboardEvents::leave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
    WaylandClient* client = focused(data);
    if (client == nullptr) {
        return;
    }
    auto& session = *static_cast<WaylandSession*>(data);
    WaylandSeat& seat = session.seat();
    client->cancel_input("focus-lost", "", "*");
    client->stop_keyboard_repeat();
    // Runs while the window is still at hand; it also empties the focus keys, so the next window
    // inherits none of them.
    liftKeys(session, *client);
    // The focus is dropped only if it is still the window being left.
    if (seat.keyboardFocus == session.registry().owner(surface)) {
        seat.keyboardFocus = 0;
    }
}

void KeyboardEvents::key(void* data, wl_keyboard*, uint32_t serial, uint32_t time, uint32_t key,
                         uint32_t state) {
    WaylandClient* client = focused(data);
    if (client == nullptr) {
        return;
    }
    auto& session = *static_cast<WaylandSession*>(data);
    WaylandSeat& seat = session.seat();
    seat.serials().noteInput(serial);
    const bool pressed = state != WL_KEYBOARD_KEY_STATE_RELEASED;
    if (pressed) {
        seat.focusKeys.press(key);
    }
    // release() is reached for releases alone, and it both checks and forgets the key. A key held
    // since before the focus came fails here, so the window doesn't hear it go up.
    if (pressed || seat.focusKeys.release(key)) {
        client->key_event(key, state, time);
    }
    XkbKeyboard& xkb = session.keyboardState();
    // Without a compiled keymap the window still gets key events, but no text and no repeat.
    if (!xkb.hasState()) {
        return;
    }
    const uint32_t keycode = key + xkbOffset;
    // Runs for releases withheld from the window too, or XKB would go on taking that key as held.
    // Evdev code 30, for example, is keycode 38 here.
    xkb.updateKey(keycode, pressed);
    if (!pressed) {
        client->key_repeat().release(key);
        return;
    }
    client->text_event(xkb.text(keycode));
    // Timed on the session clock, as the event's own time has no defined starting point. A key
    // that doesn't repeat ends the one repeating.
    client->key_repeat().press(key, xkb.repeats(keycode), session.clockNs());
}

void KeyboardEvents::modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed,
                               uint32_t latched, uint32_t locked, uint32_t group) {
    WaylandClient* client = focused(data);
    if (client == nullptr) {
        return;
    }
    auto& session = *static_cast<WaylandSession*>(data);
    session.keyboardState().updateMask(depressed, latched, locked, group);
    if (client->on_modifiers) {
        // Noted only when the window is really told, so that leaving clears modifiers just for a
        // window that was shown some.
        session.seat().focusKeys.showModifiers(depressed, latched, locked, group);
        client->on_modifiers(depressed, latched, locked, group);
    }
}

void KeyboardEvents::repeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
    if (data != nullptr) {
        static_cast<WaylandSession*>(data)->seat().setRepeatInfo(rate, delay);
    }
}

/*
 * Turns chords and text into key events on a compositor's virtual keyboard. The constructor
 * uploads the keymap and waits for the compositor, so keys can follow at once. key() and type()
 * resolve their input to KeyStrokes, press() and release() order the keys of a stroke, and every
 * key event goes through sendKey(). That feeds the same event to a local xkb state, from which
 * sendModifiers() derives the masks to send.
 */
#include "tools/input-injector/VirtualKeyboard.h"

#include "app/WriteAll.h"
#include "tools/input-injector/EventTime.h"
#include "tools/input-injector/InjectorConnection.h"
#include "tools/input-injector/Utf8.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace TeskTest {

namespace {

// Evdev codes are xkb keycodes less this offset.
constexpr xkb_keycode_t evdevOffset = 8;

struct ChordModifier {
    KeyModifier modifier;
    xkb_keysym_t keysym;
};

// The order here is the order in which a chord's modifiers go down; release() lifts them in
// reverse.
constexpr ChordModifier chordModifiers[] = {
    {ModifierCtrl, XKB_KEY_Control_L},
    {ModifierShift, XKB_KEY_Shift_L},
    {ModifierAlt, XKB_KEY_Alt_L},
    {ModifierSuper, XKB_KEY_Super_L},
};

xkb_keysym_t keysymForCharacter(char32_t character) {
    // xkb maps '\n' to Linefeed, which no layout has; Enter types it.
    const xkb_keysym_t keysym =
        character == U'\n' ? XKB_KEY_Return : xkb_utf32_to_keysym(character);
    if (keysym == XKB_KEY_NoSymbol)
        throw std::invalid_argument("no keysym types character U+" +
                                    std::to_string(static_cast<uint32_t>(character)));
    return keysym;
}

} // namespace

// Keeps a reference to the layout, which must therefore outlive the keyboard.
VirtualKeyboard::VirtualKeyboard(InjectorConnection& connection, const KeyboardLayout& layout)
    : layout_(layout)
    , state_(xkb_state_new(layout.keymap()), &xkb_state_unref)
    , keyboard_(zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
                    connection.keyboardManager(), connection.seat()),
                &zwp_virtual_keyboard_v1_destroy) {
    if (!state_)
        throw std::runtime_error("cannot create an xkb state");
    sendKeymap();
    // The compositor applies the keymap asynchronously; a key sent at once
    // could be read with no keymap in place and be lost.
    connection.roundtrip();
}

void VirtualKeyboard::sendKeymap() {
    const std::string text = layout_.keymapText();
    // The keymap is shared as a NUL-terminated string.
    const size_t size = text.size() + 1;
    const int fd = memfd_create("tesk-inject-keymap", MFD_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot create the keymap file");
    if (!Tesk::writeAll(fd, std::string_view(text.c_str(), size))) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        close(fd);
        throw std::system_error(error, std::generic_category(), "cannot write the keymap");
    }
    // libwayland duplicates the descriptor when it queues the request.
    zwp_virtual_keyboard_v1_keymap(keyboard_.get(), WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<uint32_t>(size));
    close(fd);
}

void VirtualKeyboard::key(const KeyChord& chord, PressAction action) {
    // The whole stroke is resolved before anything is sent, so an unknown key name leaves no
    // modifier held down. An action that is neither Press nor Release passes both tests below and
    // gives a full press and release.
    const KeyStroke stroke = strokeFor(chord);
    if (action != PressAction::Release)
        press(stroke);
    if (action != PressAction::Press)
        release(stroke);
}

void VirtualKeyboard::type(const std::string& utf8) {
    std::vector<KeyStroke> strokes;
    for (char32_t character : decodeUtf8(utf8))
        strokes.push_back(layout_.strokeFor(keysymForCharacter(character)));
    // Each stroke lets go of its modifiers before the next begins, so "AB" presses and releases
    // Shift twice.
    for (const KeyStroke& stroke : strokes) {
        press(stroke);
        release(stroke);
    }
}

KeyStroke VirtualKeyboard::strokeFor(const KeyChord& chord) const {
    KeyStroke stroke = layout_.strokeFor(KeyboardLayout::keysymNamed(chord.keyName));
    std::vector<xkb_keycode_t> held;
    for (const ChordModifier& modifier : chordModifiers) {
        if (chord.modifiers & modifier.modifier)
            held.push_back(layout_.strokeFor(modifier.keysym).key);
    }
    // Adds the modifiers the keysym itself needs, skipping keycodes the chord already holds.
    // Without the check, Shift with "A" could list one Shift key twice and send its press and
    // release twice in a single stroke.
    for (xkb_keycode_t key : stroke.heldKeys) {
        if (std::find(held.begin(), held.end(), key) == held.end())
            held.push_back(key);
    }
    stroke.heldKeys = held;
    return stroke;
}

void VirtualKeyboard::press(const KeyStroke& stroke) {
    for (xkb_keycode_t key : stroke.heldKeys)
        sendKey(key, XKB_KEY_DOWN);
    sendKey(stroke.key, XKB_KEY_DOWN);
}

// The main key goes up while its modifiers are still held, and those follow in the reverse of
// their press order.
void VirtualKeyboard::release(const KeyStroke& stroke) {
    sendKey(stroke.key, XKB_KEY_UP);
    for (auto key = stroke.heldKeys.rbegin(); key != stroke.heldKeys.rend(); ++key)
        sendKey(*key, XKB_KEY_UP);
}

void VirtualKeyboard::sendKey(xkb_keycode_t key, xkb_key_direction direction) {
    const uint32_t state =
        direction == XKB_KEY_DOWN ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED;
    // The protocol takes evdev codes while the layout and the xkb state use xkb keycodes: keycode
    // 38 is sent as 30, but the state below must get 38.
    zwp_virtual_keyboard_v1_key(keyboard_.get(), eventTimeMs(), key - evdevOffset, state);
    // Must come before sendModifiers(), which reads the masks this update produces.
    xkb_state_update_key(state_.get(), key, direction);
    sendModifiers();
}

void VirtualKeyboard::sendModifiers() {
    const std::array<uint32_t, 4> modifiers = {
        xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(state_.get(), XKB_STATE_LAYOUT_EFFECTIVE),
    };
    // Sends only changes. The cache starts at all zeros, so a plain "a" sends no modifiers
    // request, while "A" sends one when Shift goes down and another when it goes up.
    if (modifiers == sentModifiers_)
        return;
    zwp_virtual_keyboard_v1_modifiers(keyboard_.get(), modifiers[0], modifiers[1], modifiers[2],
                                      modifiers[3]);
    sentModifiers_ = modifiers;
}

} // namespace TeskTest

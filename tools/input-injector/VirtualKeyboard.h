#pragma once

#include "tools/input-injector/InjectTypes.h"
#include "tools/input-injector/KeyboardLayout.h"

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <memory>
#include <string>

struct zwp_virtual_keyboard_v1;

namespace TeskTest {

class InjectorConnection;

// A keyboard of the compositor's seat with the layout's keymap. It keeps
// its own xkb state and sends the modifier masks that follow from the keys
// it holds, since the compositor takes a virtual keyboard's modifiers only
// from its modifiers requests.
class VirtualKeyboard {
public:
    VirtualKeyboard(InjectorConnection& connection, const KeyboardLayout& layout);
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

    // Throws std::invalid_argument for an unknown key name.
    void key(const KeyChord& chord, PressAction action);
    // Types each character with the keys (and Shift) that give it; throws
    // std::invalid_argument, before typing anything, when a character has
    // no key in the layout.
    void type(const std::string& utf8);

private:
    void sendKeymap();
    KeyStroke strokeFor(const KeyChord& chord) const;
    void press(const KeyStroke& stroke);
    void release(const KeyStroke& stroke);
    void sendKey(xkb_keycode_t key, xkb_key_direction direction);
    void sendModifiers();

    const KeyboardLayout& layout_;
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state_;
    std::unique_ptr<zwp_virtual_keyboard_v1, void (*)(zwp_virtual_keyboard_v1*)> keyboard_;
    // depressed, latched, locked, group as last sent
    std::array<uint32_t, 4> sentModifiers_{};
};

} // namespace TeskTest

#pragma once

#include <xkbcommon/xkbcommon.h>

#include <map>
#include <string>
#include <vector>

namespace TeskTest {

// A key to press together with the modifier keys that must be held for it
// to give the wanted keysym (Shift for 'A'); xkb keycodes.
struct KeyStroke {
    xkb_keycode_t key = 0;
    std::vector<xkb_keycode_t> heldKeys;
};

// The injector's keyboard layout: the default xkb rules with the "us"
// layout, and the reverse lookup from keysyms to the keys that type them.
class KeyboardLayout {
public:
    KeyboardLayout();
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    xkb_keymap* keymap() const { return keymap_; }
    std::string keymapText() const;
    // Throws std::invalid_argument when no key of the layout gives it.
    KeyStroke strokeFor(xkb_keysym_t keysym) const;
    // Keysym by name ("a", "Return", "F5"); letters' case matters only where
    // both cases exist. Throws std::invalid_argument for an unknown name.
    static xkb_keysym_t keysymNamed(const std::string& name);

private:
    void findModifierKeys();
    bool holdableMask(xkb_mod_mask_t mask, std::vector<xkb_keycode_t>& keys) const;
    bool strokeAtLevel(xkb_keycode_t key, xkb_level_index_t level, KeyStroke& stroke) const;

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    // Modifier index -> a key that sets it while held.
    std::map<xkb_mod_index_t, xkb_keycode_t> modifierKeys_;
};

} // namespace TeskTest

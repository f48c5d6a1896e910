/*
 * Compiles a "us" xkb keymap and works out which key to press, and which modifier keys to hold, to
 * get a keysym. The constructor first records a key for each modifier it can find. strokeFor()
 * then searches the keymap level by level and uses that table to turn a level's modifier mask into
 * keys. keymapText() serialises the same keymap, so the keycodes in a stroke match the text it
 * returns.
 */
#include "tools/input-injector/KeyboardLayout.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace TeskTest {

namespace {

// Keys that a stroke may hold to reach a keysym's shift level.
constexpr xkb_keysym_t modifierKeysyms[] = {XKB_KEY_Shift_L, XKB_KEY_Control_L, XKB_KEY_Alt_L,
                                            XKB_KEY_Super_L, XKB_KEY_ISO_Level3_Shift};
constexpr xkb_layout_index_t firstLayout = 0;

std::string keysymName(xkb_keysym_t keysym) {
    char name[64];
    xkb_keysym_get_name(keysym, name, sizeof name);
    return name;
}

bool keyGives(xkb_keymap* keymap, xkb_keycode_t key, xkb_level_index_t level, xkb_keysym_t keysym) {
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, key, firstLayout, level, &syms);
    // A key may give several keysyms at one level, and one match is enough. A key without this
    // level has a count of 0, so the range is empty and the result false.
    return std::find(syms, syms + count, keysym) != syms + count;
}

} // namespace

// Ignoring the environment keeps XKB_DEFAULT_* variables from filling in the names left null
// below, so the keymap does not vary with the user's session.
KeyboardLayout::KeyboardLayout()
    : context_(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES)) {
    if (!context_)
        throw std::runtime_error("cannot create an xkb context");
    const xkb_rule_names names = {
        .rules = nullptr, .model = nullptr, .layout = "us", .variant = nullptr, .options = nullptr};
    keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap_) {
        // The destructor does not run after a throw from here, so the context is released by hand.
        xkb_context_unref(context_);
        throw std::runtime_error("cannot compile the \"us\" xkb keymap");
    }
    findModifierKeys();
}

KeyboardLayout::~KeyboardLayout() {
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

std::string KeyboardLayout::keymapText() const {
    // The string is allocated with malloc and belongs to the caller, so it is freed with free,
    // even if copying it throws.
    std::unique_ptr<char, decltype(&free)> text(
        xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1), &free);
    if (!text)
        throw std::runtime_error("cannot serialise the xkb keymap");
    return text.get();
}

xkb_keysym_t KeyboardLayout::keysymNamed(const std::string& name) {
    xkb_keysym_t keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
    // Exact case goes first because it can matter: "a" and "A" are different keysyms. The second
    // try lets "return" find Return.
    if (keysym == XKB_KEY_NoSymbol)
        keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (keysym == XKB_KEY_NoSymbol)
        throw std::invalid_argument("unknown key name \"" + name + "\"");
    return keysym;
}

// Finds which modifier each modifier key sets by pressing it in a scratch
// state, so the lookup follows the keymap rather than fixed indices.
void KeyboardLayout::findModifierKeys() {
    for (xkb_keysym_t keysym : modifierKeysyms) {
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_);
             key <= xkb_keymap_max_keycode(keymap_); ++key) {
            if (!keyGives(keymap_, key, 0, keysym))
                continue;
            std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(keymap_),
                                                                         &xkb_state_unref);
            xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
            // The state is new and has one key down, so the mask shows what this key alone sets.
            const xkb_mod_mask_t mask =
                xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
            for (xkb_mod_index_t index = 0; index < 32; ++index) {
                // A key that sets several modifiers is stored under each: mask 5 has bits 0 and 2.
                // emplace keeps an existing entry, so the earlier keysym in modifierKeysyms wins.
                if (mask & (1u << index))
                    modifierKeys_.emplace(index, key);
            }
            // Only the first key that gives the keysym is tried, even if it set no modifier.
            break;
        }
    }
}

KeyStroke KeyboardLayout::strokeFor(xkb_keysym_t keysym) const {
    // Lowest shift level first, so 'a' is typed without Shift.
    for (xkb_level_index_t level = 0;; ++level) {
        // Stays false once the level is beyond those of all keys, which ends the otherwise endless
        // outer loop.
        bool anyKeyHasLevel = false;
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_);
             key <= xkb_keymap_max_keycode(keymap_); ++key) {
            // Levels count from 0, so a key with two levels is skipped from level 2 on.
            if (xkb_keymap_num_levels_for_key(keymap_, key, firstLayout) <= level)
                continue;
            anyKeyHasLevel = true;
            KeyStroke stroke;
            // For 'A', level 0 has no match; at level 1 the key of 'a' matches and Shift goes into
            // heldKeys. If the level cannot be reached with the known modifier keys, the search
            // moves on to the next key.
            if (keyGives(keymap_, key, level, keysym) && strokeAtLevel(key, level, stroke))
                return stroke;
        }
        if (!anyKeyHasLevel)
            break;
    }
    throw std::invalid_argument("no key of the \"us\" layout gives " + keysymName(keysym));
}

bool KeyboardLayout::strokeAtLevel(xkb_keycode_t key, xkb_level_index_t level,
                                   KeyStroke& stroke) const {
    stroke.key = key;
    // The base level is taken to need no modifiers, so heldKeys stays empty.
    if (level == 0)
        return true;
    xkb_mod_mask_t masks[16];
    const size_t count = xkb_keymap_key_get_mods_for_level(keymap_, key, firstLayout, level, masks,
                                                           std::size(masks));
    // Several masks may lead to the same level, and the first that can be held is used. One that
    // needs Caps Lock is passed over, since modifierKeysyms lists no key for it.
    for (size_t i = 0; i < count; ++i) {
        if (holdableMask(masks[i], stroke.heldKeys))
            return true;
    }
    return false;
}

bool KeyboardLayout::holdableMask(xkb_mod_mask_t mask, std::vector<xkb_keycode_t>& keys) const {
    // Drops keys collected for an earlier mask that was rejected halfway. After a false result the
    // list may be incomplete and must not be used.
    keys.clear();
    for (xkb_mod_index_t index = 0; index < 32; ++index) {
        if (!(mask & (1u << index)))
            continue;
        const auto found = modifierKeys_.find(index);
        if (found == modifierKeys_.end())
            return false;
        keys.push_back(found->second);
    }
    return true;
}

} // namespace TeskTest

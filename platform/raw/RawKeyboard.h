#pragma once

#include "platform/raw/RawCompose.h"
#include "platform/wayland/XkbKeyboard.h"

#include <cstdint>
#include <string>

namespace Tesk {

// The session's keyboard, shared by every keyboard device: the keymap of
// libxkbcommon's default layout, its state, and the compose state of the
// user's locale. Key codes here are Linux input codes.
class RawKeyboard {
public:
    // False with the reason when no keymap compiles; a locale without a
    // compose table is no failure.
    bool create(std::string& error);
    bool created() const { return keys.hasState(); }
    // Whether the locale has a compose table.
    bool composes() const { return compose.available(); }
    // Releases the compose state and table, then the keyboard state, keymap
    // and context.
    void release();
    void update(std::uint32_t code, bool down);
    // A press's text (compose: fed to the compose state first) or a
    // repeat's, which is the key's plain text.
    std::string text(std::uint32_t code, bool compose);
    bool repeats(std::uint32_t code) const;
    std::uint32_t modifierMask() const;
    XkbKeyboard::Modifiers modifiers() const;
    void resetCompose();

private:
    XkbKeyboard keys;
    RawCompose compose;
};

} // namespace Tesk

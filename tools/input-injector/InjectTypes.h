#pragma once

#include <string>

namespace TeskTest {

enum class PointerButton { Left, Right, Middle };

// What happens to a button or key: pressed, released, or both in turn
// ("click" for buttons, "tap" for keys).
enum class PressAction { Press, Release, PressAndRelease };

enum class ScrollAxis { Vertical, Horizontal };

// Modifier keys a chord may hold, as bits so a chord can combine them.
enum KeyModifier : unsigned {
    ModifierCtrl = 1u << 0,
    ModifierShift = 1u << 1,
    ModifierAlt = 1u << 2,
    ModifierSuper = 1u << 3,
};

// A key with the modifiers held around it; keyName is an xkb keysym name
// ("a", "Return", "F5", "Shift_L").
struct KeyChord {
    unsigned modifiers = 0;
    std::string keyName;

    bool operator==(const KeyChord&) const = default;
};

} // namespace TeskTest

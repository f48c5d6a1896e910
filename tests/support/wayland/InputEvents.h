#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace TeskTest {

// What a window received from the seat, as InputRecorder records it.

// Surface-local position from a pointer enter or motion.
struct PointerPosition {
    double x = 0;
    double y = 0;
    bool operator==(const PointerPosition&) const = default;
};

struct ButtonEvent {
    uint32_t button = 0; // evdev code (BTN_LEFT ...)
    bool pressed = false;
    bool operator==(const ButtonEvent&) const = default;
};

// One axis of one pointer frame.
struct ScrollEvent {
    uint32_t axis = 0; // WL_POINTER_AXIS_*
    double value = 0;
    int32_t discrete = 0; // detents; 0 for smooth scrolling
    uint32_t source = 0;  // WL_POINTER_AXIS_SOURCE_*
    bool operator==(const ScrollEvent&) const = default;
};

struct KeyEvent {
    uint32_t keysym = 0;
    bool pressed = false;
    // Effective modifiers when the key changed, by xkb name ("Control",
    // "Shift", "Mod1" for Alt, "Mod4" for Super).
    std::vector<std::string> modifiers;
    // What the press types (empty for releases and modifier keys).
    std::string text;
};

struct PreeditText {
    std::string text;
    int32_t cursorBegin = 0;
    int32_t cursorEnd = 0;
    bool operator==(const PreeditText&) const = default;
};

struct SurroundingDeletion {
    uint32_t beforeLength = 0;
    uint32_t afterLength = 0;
    bool operator==(const SurroundingDeletion&) const = default;
};

// For test failure messages.
std::ostream& operator<<(std::ostream& out, const PointerPosition& position);
std::ostream& operator<<(std::ostream& out, const ButtonEvent& event);
std::ostream& operator<<(std::ostream& out, const ScrollEvent& event);
std::ostream& operator<<(std::ostream& out, const PreeditText& preedit);
std::ostream& operator<<(std::ostream& out, const SurroundingDeletion& deletion);

} // namespace TeskTest

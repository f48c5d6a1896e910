/*
 * Formats recorded input events as one-line text for a stream. Each operator writes the raw field
 * values and returns the stream, so calls chain. Axis, source and button stay numbers, so a reader
 * matches them to the protocol constants.
 */
#include "tests/support/wayland/InputEvents.h"

#include <ostream>

namespace TeskTest {

std::ostream& operator<<(std::ostream& out, const PointerPosition& position) {
    return out << "(" << position.x << ", " << position.y << ")";
}

std::ostream& operator<<(std::ostream& out, const ButtonEvent& event) {
    return out << "button " << event.button << (event.pressed ? " pressed" : " released");
}

std::ostream& operator<<(std::ostream& out, const ScrollEvent& event) {
    return out << "axis " << event.axis << " value " << event.value << " discrete "
               << event.discrete << " source " << event.source;
}

// The quotes keep an empty preedit visible: text "ab" with cursor 0 to 2 prints as "ab" cursor
// 0..2.
std::ostream& operator<<(std::ostream& out, const PreeditText& preedit) {
    return out << "\"" << preedit.text << "\" cursor " << preedit.cursorBegin << ".."
               << preedit.cursorEnd;
}

std::ostream& operator<<(std::ostream& out, const SurroundingDeletion& deletion) {
    return out << "delete " << deletion.beforeLength << " before, " << deletion.afterLength
               << " after";
}

} // namespace TeskTest

/*
 * Joins a virtual pointer, a virtual keyboard and an optional input method on one compositor
 * connection. Each action goes to the matching device object and is followed by a flush, which
 * sends the requests without waiting for an answer. sync() makes a roundtrip instead, so errors
 * the compositor raised over earlier requests surface there at the latest.
 */
#include "tools/input-injector/InputInjector.h"

#include <stdexcept>

namespace TeskTest {

// Members are built in the order the class declares them: the connection before its users and
// layout_ before the keyboard that takes it. Destruction runs in reverse, so the devices go while
// the connection is still open.
InputInjector::InputInjector(const InjectorOptions& options)
    : connection_(options.displayName)
    , pointer_(connection_, connection_.output(options.outputName))
    , keyboard_(connection_, layout_) {
    if (options.inputMethod)
        inputMethod_.emplace(connection_, options.inputMethodTimeout);
    connection_.roundtrip();
}

InputMethod& InputInjector::inputMethod() {
    // A logic_error because the caller chose this by setting options.inputMethod to false.
    if (!inputMethod_)
        throw std::logic_error("this injector was made without an input method");
    return *inputMethod_;
}

void InputInjector::moveTo(int32_t x, int32_t y) {
    pointer_.moveTo(x, y);
    connection_.flush();
}

void InputInjector::moveBy(double dx, double dy) {
    pointer_.moveBy(dx, dy);
    connection_.flush();
}

void InputInjector::button(PointerButton button, PressAction action) {
    pointer_.button(button, action);
    connection_.flush();
}

void InputInjector::scroll(ScrollAxis axis, double amount, std::optional<int32_t> steps) {
    pointer_.scroll(axis, amount, steps);
    connection_.flush();
}

void InputInjector::key(const KeyChord& chord, PressAction action) {
    keyboard_.key(chord, action);
    connection_.flush();
}

void InputInjector::type(const std::string& utf8) {
    keyboard_.type(utf8);
    connection_.flush();
}

void InputInjector::preedit(const std::string& text, int32_t cursorBegin, int32_t cursorEnd) {
    inputMethod().preedit(text, cursorBegin, cursorEnd);
    connection_.flush();
}

void InputInjector::commit(const std::string& text) {
    inputMethod().commit(text);
    connection_.flush();
}

void InputInjector::deleteSurrounding(uint32_t beforeLength, uint32_t afterLength) {
    inputMethod().deleteSurrounding(beforeLength, afterLength);
    connection_.flush();
}

void InputInjector::sync() {
    connection_.roundtrip();
}

} // namespace TeskTest

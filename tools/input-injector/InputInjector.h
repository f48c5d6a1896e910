#pragma once

#include "tools/input-injector/InjectTypes.h"
#include "tools/input-injector/InjectorConnection.h"
#include "tools/input-injector/InputMethod.h"
#include "tools/input-injector/KeyboardLayout.h"
#include "tools/input-injector/VirtualKeyboard.h"
#include "tools/input-injector/VirtualPointer.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace TeskTest {

struct InjectorOptions {
    // Empty: WAYLAND_DISPLAY.
    std::string displayName{};
    // Output that absolute positions refer to; empty: the first output.
    std::string outputName{};
    // A seat has one input method; an injector that only points and types
    // can leave it to another client.
    bool inputMethod = true;
    // How long preedit and commit wait for a text input to become active.
    std::chrono::milliseconds inputMethodTimeout{5000};
};

// Sends input to a wlroots compositor as a virtual pointer, a virtual
// keyboard and an input method of its seat. Every call sends at once
// (flushes); sync() waits until the compositor has handled everything.
// Failures throw (std::runtime_error, std::invalid_argument,
// std::out_of_range) with a message for the developer.
class InputInjector {
public:
    explicit InputInjector(const InjectorOptions& options = {});

    // Logical coordinates of the output.
    void moveTo(int32_t x, int32_t y);
    void moveBy(double dx, double dy);
    void button(PointerButton button, PressAction action);
    void scroll(ScrollAxis axis, double amount, std::optional<int32_t> steps = std::nullopt);
    void key(const KeyChord& chord, PressAction action);
    void type(const std::string& utf8);
    void preedit(const std::string& text, int32_t cursorBegin, int32_t cursorEnd);
    void commit(const std::string& text);
    void deleteSurrounding(uint32_t beforeLength, uint32_t afterLength);
    void sync();

private:
    InputMethod& inputMethod();

    InjectorConnection connection_;
    KeyboardLayout layout_;
    VirtualPointer pointer_;
    VirtualKeyboard keyboard_;
    std::optional<InputMethod> inputMethod_;
};

} // namespace TeskTest

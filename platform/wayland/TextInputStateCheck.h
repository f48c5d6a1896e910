#pragma once

#include "platform/wayland/TextInputState.h"

#include <cstddef>
#include <string_view>

// Whether a window's text-input state may be sent, and its surrounding text
// cut to what the protocol carries. Every backend keeps these bounds, the
// raw one included, so a window sees the same answer on either.
class TextInputStateCheck {
public:
    static constexpr std::size_t maxSurroundingBytes = 4000;
    static constexpr uint32_t lastContentPurpose = 13;
    static constexpr uint32_t allContentHints = 1023;

    // Well-formed UTF-8 without a zero byte.
    static bool isCleanUtf8(std::string_view text);

private:
    friend bool prepareTextInputState(TextInputState& state);

    static bool onCharacterStart(std::string_view text, int32_t offset);
    static bool cutAroundSelection(TextInputState& state);
};

// False for a state that must be refused; an accepted state's surrounding
// text is cut to at most 4000 bytes around the selection.
bool prepareTextInputState(TextInputState& state);

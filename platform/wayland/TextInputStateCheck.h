#pragma once

#include "platform/wayland/TextInputState.h"

#include <cstddef>
#include <string_view>

// Whether a window's text-input state may be sent, and its surrounding text
// cut to what the protocol carries.
class TextInputStateCheck {
public:
    static constexpr std::size_t maxSurroundingBytes = 4000;
    static constexpr uint32_t lastContentPurpose = 13;
    static constexpr uint32_t allContentHints = 1023;

    // False for a state that must be refused; an accepted state's
    // surrounding text is cut to at most 4000 bytes around the selection.
    static bool normalise(TextInputState& state);
    // Well-formed UTF-8 without a zero byte.
    static bool isCleanUtf8(std::string_view text);

private:
    static bool onCharacterStart(std::string_view text, int32_t offset);
    static bool cutAroundSelection(TextInputState& state);
};

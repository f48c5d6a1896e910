#pragma once

#include <array>
#include <cstdint>
#include <string>

// The text input one window asks for: whether it wants an input method and
// what its focused text field looks like.
struct TextInputState {
    bool enabled = false;
    // The focused field, chosen by the caller and echoed with every edit.
    int32_t inputId = 0;
    uint32_t contentHint = 0;
    uint32_t contentPurpose = 0;
    bool hasSurroundingText = false;
    std::string surroundingText;
    // Byte offsets into the surrounding text.
    int32_t cursor = 0;
    int32_t anchor = 0;
    bool hasCursorRectangle = false;
    // x, y, width, height in surface coordinates.
    std::array<int32_t, 4> cursorRectangle{};
    // 0: the input method caused the change, 1: something else.
    uint32_t changeCause = 1;

    bool operator==(const TextInputState&) const = default;
};

#pragma once

#include <cstdint>
#include <string>

// One batch of edits from the input method, as a done event closes it.
struct TextInputEdit {
    std::string text;
    std::string preedit;
    int32_t cursorBegin = 0;
    int32_t cursorEnd = 0;
    // Bytes to delete before and after the cursor.
    uint32_t beforeLength = 0;
    uint32_t afterLength = 0;

    bool operator==(const TextInputEdit&) const = default;
};

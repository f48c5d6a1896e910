#pragma once

#include <cstddef>
#include <string>

namespace Module {

// The text of a fixed-size C field: up to its first NUL, or the whole field.
inline std::string fixedText(const char* text, std::size_t capacity) {
    std::size_t length = 0;
    while (length < capacity && text[length] != '\0') {
        ++length;
    }
    return std::string(text, length);
}

template <std::size_t Size>
std::string fixedText(const char (&text)[Size]) {
    return fixedText(text, Size);
}

} // namespace Module

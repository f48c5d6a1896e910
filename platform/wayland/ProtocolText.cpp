/*
 * Shortens text to the byte limit without splitting a UTF-8 character.
 */
#include "platform/wayland/ProtocolText.h"

#include <iostream>

namespace {

bool continuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

} // namespace

std::string_view ProtocolText::fit(std::string_view text) {
    if (text.size() <= maxBytes) {
        return text;
    }
    // text[end] is the first byte dropped; while it continues a character, the cut moves back. A
    // three-byte character at bytes 2047 to 2049 moves end from 2048 to 2047.
    std::size_t end = maxBytes;
    while (end > 0 && continuesCharacter(text[end])) {
        --end;
    }
    return text.substr(0, end);
}

std::string ProtocolText::forRequest(std::string_view text, std::string_view what) {
    const std::string_view fitted = fit(text);
    if (fitted.size() != text.size()) {
        std::cerr << "Wayland " << what << " of " << text.size() << " bytes cut to "
                  << fitted.size() << " bytes" << std::endl;
    }
    return std::string(fitted);
}

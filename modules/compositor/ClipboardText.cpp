#include "modules/compositor/ClipboardText.h"

namespace Module {

namespace {

bool continuationByte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length a lead byte announces; 1 for anything that leads nothing.
std::size_t sequenceLength(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    return (lead & 0xF8) == 0xF0 ? 4 : 1;
}

// The length of text without a last sequence that runs past its end.
std::size_t wholeCharacters(const char* text, std::size_t length) {
    std::size_t start = length;
    while (start > 0 && length - start < 3 &&
           continuationByte(static_cast<unsigned char>(text[start - 1]))) {
        --start;
    }
    if (start == 0) {
        return length;
    }
    const std::size_t lead = start - 1;
    const std::size_t announced = sequenceLength(static_cast<unsigned char>(text[lead]));
    return announced > 1 && lead + announced > length ? lead : length;
}

} // namespace

std::string clipboardTextFrom(const char* buffer, std::size_t length, std::size_t capacity) {
    const bool filled = capacity > 0 && length + 1 >= capacity;
    return std::string(buffer, filled ? wholeCharacters(buffer, length) : length);
}

} // namespace Module

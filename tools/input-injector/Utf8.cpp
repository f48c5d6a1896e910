/*
 * Decodes UTF-8 strictly: the lead byte gives the sequence length and first bits, continuation
 * bytes add six bits each, and the finished value is checked before it is kept, so malformed input
 * throws and no partial result is returned.
 */
#include "tools/input-injector/Utf8.h"

#include <stdexcept>

namespace TeskTest {

namespace {

struct LeadByte {
    size_t length;
    char32_t bits;
};

LeadByte decodeLead(unsigned char byte) {
    if (byte < 0x80)
        return {1, byte};
    if ((byte & 0xE0) == 0xC0)
        return {2, byte & 0x1Fu};
    if ((byte & 0xF0) == 0xE0)
        return {3, byte & 0x0Fu};
    if ((byte & 0xF8) == 0xF0)
        return {4, byte & 0x07u};
    throw std::invalid_argument("malformed UTF-8 text");
}

bool validCodePoint(char32_t codePoint, size_t length) {
    // Indexed by length, 1 to 4. A value below its entry is overlong: C0 80 decodes to 0, but two
    // bytes must give at least 0x80.
    constexpr char32_t smallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint >= smallestOfLength[length] && codePoint <= 0x10FFFF && !surrogate;
}

} // namespace

std::u32string decodeUtf8(const std::string& text) {
    std::u32string codePoints;
    for (size_t at = 0; at < text.size();) {
        const LeadByte lead = decodeLead(static_cast<unsigned char>(text[at]));
        // A sequence cut short by the end of the text must throw before the loop below indexes
        // past it.
        if (at + lead.length > text.size())
            throw std::invalid_argument("malformed UTF-8 text");
        char32_t codePoint = lead.bits;
        for (size_t i = 1; i < lead.length; ++i) {
            const auto byte = static_cast<unsigned char>(text[at + i]);
            if ((byte & 0xC0) != 0x80)
                throw std::invalid_argument("malformed UTF-8 text");
            // For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
            codePoint = (codePoint << 6) | (byte & 0x3Fu);
        }
        if (!validCodePoint(codePoint, lead.length))
            throw std::invalid_argument("malformed UTF-8 text");
        codePoints.push_back(codePoint);
        at += lead.length;
    }
    return codePoints;
}

} // namespace TeskTest

#include "scene/Utf8.h"

namespace Vorel {

namespace {

// Continuation bytes a lead byte announces, or -1 for a byte that cannot lead.
int continuationCount(unsigned char lead) {
    if (lead < 0x80) {
        return 0;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 1;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 2;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 3;
    }
    return -1;
}

} // namespace

std::vector<DecodedCodepoint> decodeCodepoints(std::string_view text) {
    std::vector<DecodedCodepoint> result;
    result.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const auto lead = static_cast<unsigned char>(text[position++]);
        const int count = continuationCount(lead);
        std::uint32_t codepoint = replacementCharacter;
        if (count == 0) {
            codepoint = lead;
        } else if (count > 0) {
            // The payload bits of the lead: 5, 4 or 3.
            codepoint = lead & (0x3Fu >> count);
            for (int i = 0; i < count; ++i) {
                if (position >= text.size()) {
                    codepoint = replacementCharacter;
                    break;
                }
                const auto next = static_cast<unsigned char>(text[position++]);
                if ((next & 0xC0) != 0x80) {
                    // The offending byte goes with the broken sequence.
                    codepoint = replacementCharacter;
                    break;
                }
                codepoint = (codepoint << 6) | (next & 0x3Fu);
            }
        }
        result.push_back({codepoint, result.size()});
    }
    return result;
}

} // namespace Vorel

/*
 * Works on UTF-8 text in two independent ways: counting its characters and finding the caret index
 * closest to a point. Counting steps through the bytes with the two helpers and accepts malformed
 * input. The search asks a callback for each caret position and keeps the best score.
 */
#include "native/TextCaret.h"

#include <cstdint>
#include <limits>

namespace Vorel::TextCaret {

namespace {

// The bytes a sequence starting with this lead byte claims; 1 for a byte
// that starts none.
std::size_t sequenceLength(std::uint8_t lead) {
    if ((lead & 0xE0u) == 0xC0u) {
        return 2;
    }
    if ((lead & 0xF0u) == 0xE0u) {
        return 3;
    }
    if ((lead & 0xF8u) == 0xF0u) {
        return 4;
    }
    return 1;
}

bool isContinuation(std::uint8_t byte) {
    return (byte & 0xC0u) == 0x80u;
}

} // namespace

// For the bytes E2 82 41 42 the first lead claims three, takes 82, then takes 41 and stops there;
// 42 counts alone, giving 2.
std::size_t countCharacters(std::string_view utf8) {
    std::size_t characters = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t length = sequenceLength(static_cast<std::uint8_t>(utf8[at]));
        ++at;
        for (std::size_t taken = 1; taken < length && at < utf8.size(); ++taken) {
            const bool continues = isContinuation(static_cast<std::uint8_t>(utf8[at]));
            ++at;
            if (!continues) {
                break;
            }
        }
        ++characters;
    }
    return characters;
}

std::size_t nearestIndex(std::size_t characters, const std::function<Point(std::size_t)>& caretAt,
                         Point point) {
    std::size_t nearest = 0;
    float best = std::numeric_limits<float>::max();
    // The end is inclusive because a text of n characters has n + 1 caret places.
    for (std::size_t index = 0; index <= characters; ++index) {
        const Point caret = caretAt(index);
        const float dx = caret.x - point.x;
        const float dy = caret.y - point.y;
        // Squared distances suffice for comparing. Being 3 off vertically scores 36, the same as 6
        // off horizontally.
        const float score = dx * dx + 4.0f * dy * dy;
        // A NaN or infinite score fails this test, so it can't displace an earlier index.
        if (score < best) {
            best = score;
            nearest = index;
        }
    }
    return nearest;
}

} // namespace Vorel::TextCaret

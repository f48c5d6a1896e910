/*
 * Validates a window's text-input state and trims its surrounding text to the size limit.
 * prepareTextInputState refuses out-of-range values first, then malformed text and offsets inside
 * a character, and only then lets cutAroundSelection shorten the text. That order matters: the cut
 * adjusts its ends by looking for continuation bytes and relies on both offsets lying within
 * well-formed text.
 */
#include "platform/wayland/TextInputStateCheck.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the sequence a lead byte starts and the bounds of its second
// byte, which rule out overlong forms, surrogates and code points above
// U+10FFFF; a length of 0 for a byte that cannot lead.
struct Lead {
    int length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

Lead leadOf(unsigned char byte) {
    // The second-byte bounds go unused here, as the sequence has no second byte.
    if (byte < 0x80) {
        return {1, 0, 0};
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    // The bytes E0 80 are refused as overlong (below A0), and ED A0 as a surrogate (above 9F).
    if (byte >= 0xE0 && byte <= 0xEF) {
        return {3, static_cast<unsigned char>(byte == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(byte == 0xED ? 0x9F : 0xBF)};
    }
    if (byte >= 0xF0 && byte <= 0xF4) {
        return {4, static_cast<unsigned char>(byte == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(byte == 0xF4 ? 0x8F : 0xBF)};
    }
    return {0, 0, 0};
}

} // namespace

bool TextInputStateCheck::isCleanUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const Lead lead = leadOf(byte);
        // A sequence running past the end is refused before its bytes are read.
        if (byte == 0 || lead.length == 0 || at + static_cast<std::size_t>(lead.length) > text.size()) {
            return false;
        }
        for (int i = 1; i < lead.length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
            const bool inRange = i == 1 ? next >= lead.secondLow && next <= lead.secondHigh
                                        : isContinuation(next);
            if (!inRange) {
                return false;
            }
        }
        at += static_cast<std::size_t>(lead.length);
    }
    return true;
}

bool TextInputStateCheck::onCharacterStart(std::string_view text, int32_t offset) {
    if (offset < 0 || static_cast<std::size_t>(offset) > text.size()) {
        return false;
    }
    // The end of the text counts as a start and is tested first, so nothing past the end is read.
    // In a text of one two-byte character 0 and 2 pass, 1 does not.
    return static_cast<std::size_t>(offset) == text.size() ||
           !isContinuation(static_cast<unsigned char>(text[static_cast<std::size_t>(offset)]));
}

bool prepareTextInputState(TextInputState& state) {
    if (!state.enabled) {
        return true;
    }
    const auto& rectangle = state.cursorRectangle;
    using Check = TextInputStateCheck;
    if (state.contentPurpose > Check::lastContentPurpose || state.contentHint > Check::allContentHints ||
        state.changeCause > 1 ||
        (state.hasCursorRectangle && (rectangle[2] < 0 || rectangle[3] < 0))) {
        return false;
    }
    if (!state.hasSurroundingText) {
        return true;
    }
    const std::string_view text = state.surroundingText;
    if (!Check::isCleanUtf8(text) || !Check::onCharacterStart(text, state.cursor) ||
        !Check::onCharacterStart(text, state.anchor)) {
        return false;
    }
    // Both offsets lie between 0 and the text's size by now, so the difference cannot overflow.
    const auto span = static_cast<std::size_t>(std::abs(state.cursor - state.anchor));
    if (span > Check::maxSurroundingBytes) {
        return false;
    }
    return text.size() <= Check::maxSurroundingBytes || Check::cutAroundSelection(state);
}

bool TextInputStateCheck::cutAroundSelection(TextInputState& state) {
    const std::string& text = state.surroundingText;
    const std::size_t length = text.size();
    const auto lo = static_cast<std::size_t>(std::min(state.cursor, state.anchor));
    const auto hi = static_cast<std::size_t>(std::max(state.cursor, state.anchor));
    // Splits the room left by the selection evenly. With 10000 ASCII bytes and cursor and anchor
    // at 5000, half is 2000, the cut runs from 3000 to 7000 and both offsets become 2000.
    const std::size_t half = (maxSurroundingBytes - (hi - lo)) / 2;
    std::size_t start = half < lo ? lo - half : 0;
    // Near the end the window slides back to stay full: a cursor at 9900 of 10000 gives a start of
    // 6000, not 7900.
    if (start + maxSurroundingBytes > length) {
        start = length - maxSurroundingBytes;
    }
    // Stops at lo at the latest, since lo is a character start.
    while (start < length && isContinuation(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    std::size_t end = std::min(start + maxSurroundingBytes, length);
    while (end > start && end < length && isContinuation(static_cast<unsigned char>(text[end]))) {
        --end;
    }
    if (end < hi) {
        return false;
    }
    state.surroundingText = text.substr(start, end - start);
    state.cursor -= static_cast<int32_t>(start);
    state.anchor -= static_cast<int32_t>(start);
    return true;
}

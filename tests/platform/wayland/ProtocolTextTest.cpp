// Texts sent to the compositor are cut to what one message carries, never
// inside a UTF-8 character.
#include "platform/wayland/ProtocolText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::size_t textLimit = ProtocolText::maxBytes;

struct TextCase {
    const char* name;
    std::string text;
    // Counted in bytes, not characters, so a cut inside a multi-byte character would show up as a
    // wrong number.
    std::size_t keptBytes;
};

// A text of `before` ASCII bytes followed by `character` repeated.
std::string startingWith(std::size_t before, const std::string& character) {
    // The first `character` starts at byte `before`, and the loop runs on well past the limit, so
    // a cut is needed whatever the character's length. With textLimit - 1 and a two-byte
    // character, the first one fills bytes textLimit - 1 and textLimit; the second of these lies
    // outside, so the whole character goes and textLimit - 1 bytes remain.
    std::string text(before, 'a');
    while (text.size() < textLimit + 8) {
        text += character;
    }
    return text;
}

TEST(ProtocolText, CutsLongTextsAtACharacterBoundary) {
    const TextCase cases[] = {
        {"short", "Notes", 5},
        {"empty", "", 0},
        {"exactly the limit", std::string(textLimit, 'a'), textLimit},
        {"one byte over", std::string(textLimit + 1, 'a'), textLimit},
        {"a whole 4 kB title", std::string(4080, 't'), textLimit},
        {"two-byte character across the textLimit", startingWith(textLimit - 1, "\xC3\xA9"),
         textLimit - 1},
        {"two-byte character ending at the textLimit", startingWith(textLimit - 2, "\xC3\xA9"),
         textLimit},
        {"three-byte character across the textLimit", startingWith(textLimit - 2, "\xE2\x82\xAC"),
         textLimit - 2},
        {"four-byte character across the textLimit",
         startingWith(textLimit - 1, "\xF0\x9F\x98\x80"), textLimit - 1},
        {"four-byte character one byte short", startingWith(textLimit - 3, "\xF0\x9F\x98\x80"),
         textLimit - 3},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string_view kept = ProtocolText::fit(c.text);
        EXPECT_EQ(kept.size(), c.keptBytes);
        // Size alone would accept altered bytes; the kept part must be an unchanged prefix of the
        // input.
        EXPECT_EQ(kept, std::string_view(c.text).substr(0, c.keptBytes));
        EXPECT_EQ(ProtocolText::forRequest(c.text, "title"), kept);
    }
}

} // namespace

// Texts sent to the compositor are cut to what one message carries, never
// inside a UTF-8 character.
#include "platform/wayland/ProtocolText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::size_t limit = ProtocolText::maxBytes;

struct Case {
    const char* name;
    std::string text;
    std::size_t keptBytes;
};

// A text of `before` ASCII bytes followed by `character` repeated.
std::string startingWith(std::size_t before, const std::string& character) {
    std::string text(before, 'a');
    while (text.size() < limit + 8) {
        text += character;
    }
    return text;
}

TEST(ProtocolText, CutsLongTextsAtACharacterBoundary) {
    const Case cases[] = {
        {"short", "Notes", 5},
        {"empty", "", 0},
        {"exactly the limit", std::string(limit, 'a'), limit},
        {"one byte over", std::string(limit + 1, 'a'), limit},
        {"a whole 4 kB title", std::string(4080, 't'), limit},
        {"two-byte character across the limit", startingWith(limit - 1, "\xC3\xA9"), limit - 1},
        {"two-byte character ending at the limit", startingWith(limit - 2, "\xC3\xA9"), limit},
        {"three-byte character across the limit", startingWith(limit - 2, "\xE2\x82\xAC"),
         limit - 2},
        {"four-byte character across the limit", startingWith(limit - 1, "\xF0\x9F\x98\x80"),
         limit - 1},
        {"four-byte character one byte short", startingWith(limit - 3, "\xF0\x9F\x98\x80"),
         limit - 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string_view kept = ProtocolText::fit(c.text);
        EXPECT_EQ(kept.size(), c.keptBytes);
        EXPECT_EQ(kept, std::string_view(c.text).substr(0, c.keptBytes));
        EXPECT_EQ(ProtocolText::forRequest(c.text, "title"), kept);
    }
}

} // namespace

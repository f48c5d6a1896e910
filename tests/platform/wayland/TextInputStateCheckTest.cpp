// Which text-input states are sent, and how long surrounding texts are cut.
#include "platform/wayland/TextInputStateCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Cursor and anchor are byte offsets into the text, not character counts; equal values make a
// caret, different ones a selection in either direction.
TextInputState enabledWithText(std::string text, int32_t cursor, int32_t anchor) {
    TextInputState state;
    state.enabled = true;
    state.hasSurroundingText = true;
    state.surroundingText = std::move(text);
    state.cursor = cursor;
    state.anchor = anchor;
    return state;
}

TEST(TextInputStateCheck, Utf8MustBeWellFormedAndWithoutZeroBytes) {
    // The zero byte case passes its length 3, because a plain literal would end at the zero and
    // leave the valid text "a". The last literal is split so that its escape does not take the
    // letter a as a further hex digit. The surrogate border is tested from both sides: ED 9F BF is
    // U+D7FF and passes, ED A0 80 is U+D800 and fails.
    const struct {
        const char* name;
        std::string text;
        bool clean;
    } cases[] = {
        {"ascii", "plain", true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"last before the surrogates", "\xED\x9F\xBF", true},
        {"last code point", "\xF4\x8F\xBF\xBF", true},
        {"zero byte", std::string("a\0b", 3), false},
        {"overlong two bytes", "\xC0\x80", false},
        {"overlong two bytes C1", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x80\x80", false},
        {"overlong four bytes", "\xF0\x80\x80\x80", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead byte F5", "\xF5\x80\x80\x80", false},
        {"stray continuation", "a\x80", false},
        {"cut short", "\xE2\x82", false},
        {"lead without continuation", "\xC3" "a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextInputStateCheck::isCleanUtf8(c.text), c.clean) << c.name;
    }
}

TEST(PrepareTextInputState, RefusesStatesThatCannotBeSent) {
    // The cases built here start from the same valid state, so a refusal comes from the change
    // made to it. The text is 6 bytes long: h at 0, the accented letter at 1 and 2, then llo at 3
    // to 5. Offset 2 therefore falls inside a character, 6 is the end and still valid, and 7 is
    // past it.
    const auto with = [](auto change) {
        TextInputState state = enabledWithText("h\xC3\xA9llo", 1, 1);
        change(state);
        return state;
    };
    // Neighbouring rows mark the limits: 1023 has the ten lowest bits set and 1024 is the first
    // bit beyond them. The selection from 100 to 4100 is 4000 bytes wide and passes; 4101 back to
    // 100 is 4001 and fails, with the cursor behind the anchor. A rectangle or text whose flag is
    // off goes unchecked, and so do the fields of a disabled state.
    const struct {
        const char* name;
        TextInputState state;
        bool accepted;
    } cases[] = {
        {"plain", with([](auto&) {}), true},
        {"purpose 13", with([](auto& s) { s.contentPurpose = 13; }), true},
        {"purpose 14", with([](auto& s) { s.contentPurpose = 14; }), false},
        {"every hint", with([](auto& s) { s.contentHint = 1023; }), true},
        {"unknown hint", with([](auto& s) { s.contentHint = 1024; }), false},
        {"change cause 2", with([](auto& s) { s.changeCause = 2; }), false},
        {"negative width", with([](auto& s) { s.hasCursorRectangle = true; s.cursorRectangle = {0, 0, -1, 4}; }), false},
        {"negative height", with([](auto& s) { s.hasCursorRectangle = true; s.cursorRectangle = {0, 0, 4, -1}; }), false},
        {"negative x", with([](auto& s) { s.hasCursorRectangle = true; s.cursorRectangle = {-5, -5, 0, 0}; }), true},
        {"negative width unused", with([](auto& s) { s.cursorRectangle = {0, 0, -1, -1}; }), true},
        {"cursor inside a character", with([](auto& s) { s.cursor = 2; }), false},
        {"anchor inside a character", with([](auto& s) { s.anchor = 2; }), false},
        {"cursor at the end", with([](auto& s) { s.cursor = 6; }), true},
        {"cursor past the end", with([](auto& s) { s.cursor = 7; }), false},
        {"negative anchor", with([](auto& s) { s.anchor = -1; }), false},
        {"zero byte", with([](auto& s) { s.surroundingText[0] = '\0'; }), false},
        {"overlong form", with([](auto& s) { s.surroundingText.append("\xE0\x80\xAF"); }), false},
        {"surrogate", with([](auto& s) { s.surroundingText.append("\xED\xA0\x80"); }), false},
        {"bad text unused", with([](auto& s) { s.hasSurroundingText = false; s.surroundingText = "\xFF"; s.cursor = 99; }), true},
        {"disabled is taken as it is", with([](auto& s) { s.enabled = false; s.contentPurpose = 99; s.cursor = 2; }), true},
        {"selection of 4000 bytes", enabledWithText(std::string(4500, 'a'), 100, 4100), true},
        {"selection wider than 4000 bytes", enabledWithText(std::string(4500, 'a'), 4101, 100), false},
    };
    for (const auto& c : cases) {
        TextInputState state = c.state;
        EXPECT_EQ(prepareTextInputState(state), c.accepted) << c.name;
    }
}

TEST(PrepareTextInputState, LongTextsAreCutTo4000BytesAroundTheSelection) {
    std::string aligned(5000, 'a');
    std::string euroAtCut = aligned;
    // The euro sign fills bytes 999 to 1001, so a cut at 1000 would land on its second byte. The
    // start moves forward to 1002, which leaves 5000 - 1002 = 3998 bytes.
    euroAtCut.replace(999, 3, "\xE2\x82\xAC");
    std::string mixed(2000, 'a');
    mixed.append(3000, 'b');
    // The window is centred on the selection, then kept inside the text. A selection from 2000 to
    // 3000 leaves 3000 spare bytes, 1500 on each side, so the start is 500. A caret at 9000 would
    // ask for 7000 to 11000, so the start falls back to 10000 - 4000 = 6000.
    const struct {
        const char* name;
        TextInputState state;
        std::size_t start;
        std::size_t length;
    } cases[] = {
        {"cursor near the end: the last 4000 bytes", enabledWithText(aligned, 4900, 4900), 1000, 4000},
        {"10000 bytes, caret at 9000", enabledWithText(std::string(10000, 'a'), 9000, 9000), 6000, 4000},
        {"start moved off a continuation byte", enabledWithText(euroAtCut, 4900, 4900), 1002, 3998},
        {"cursor near the start: the first 4000 bytes", enabledWithText(aligned, 10, 10), 0, 4000},
        {"selection in the middle is centred", enabledWithText(mixed, 2000, 3000), 500, 4000},
        {"4000 bytes are kept whole", enabledWithText(std::string(4000, 'a'), 0, 0), 0, 4000},
    };
    for (const auto& c : cases) {
        TextInputState state = c.state;
        ASSERT_TRUE(prepareTextInputState(state)) << c.name;
        EXPECT_EQ(state.surroundingText, c.state.surroundingText.substr(c.start, c.length)) << c.name;
        // The offsets move with the cut: when 1000 bytes go from the front, 4900 becomes 3900.
        EXPECT_EQ(state.cursor, c.state.cursor - static_cast<int32_t>(c.start)) << c.name;
        EXPECT_EQ(state.anchor, c.state.anchor - static_cast<int32_t>(c.start)) << c.name;
    }
}

} // namespace

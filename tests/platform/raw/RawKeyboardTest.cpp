// The session keyboard over the installed layouts and compose tables: text,
// dead keys, modifiers and repeating keys.
#include "platform/raw/RawKeyboard.h"

#include "KeyboardEnvironment.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <string>

namespace {

// Presses the key, reading its press text, and releases it.
std::string type(Tesk::RawKeyboard& keyboard, std::uint32_t code) {
    // The press is applied before its text is read, as the compose tests depend on that order. The
    // release follows at once, so the next key is typed with this one up.
    keyboard.update(code, true);
    std::string text = keyboard.text(code, true);
    keyboard.update(code, false);
    return text;
}

// In the us intl layout the apostrophe key is a dead acute. It gives no text of its own and waits
// in the compose state, so the press of E yields U+00E9, the bytes C3 A9.
TEST(RawKeyboard, DeadKeyThenLetterComposesWhileRepeatsGiveThePlainLetter) {
    TeskTest::KeyboardEnvironment environment("us", "intl", "en_US.UTF-8");
    Tesk::RawKeyboard keyboard;
    std::string error;
    ASSERT_TRUE(keyboard.create(error)) << error;

    EXPECT_EQ(type(keyboard, KEY_APOSTROPHE), "");
    keyboard.update(KEY_E, true);
    EXPECT_EQ(keyboard.text(KEY_E, true), "\xC3\xA9");
    // Passing false asks for the text of a repeat, which leaves composing out: the key that just
    // gave the accented letter repeats as a plain "e".
    EXPECT_EQ(keyboard.text(KEY_E, false), "e");
    keyboard.update(KEY_E, false);
    // The composed letter used up the dead key, so the next E is plain again.
    EXPECT_EQ(type(keyboard, KEY_E), "e");

    // A dead key, then a reset (a focus change): the letter comes out plain.
    EXPECT_EQ(type(keyboard, KEY_APOSTROPHE), "");
    keyboard.resetCompose();
    EXPECT_EQ(type(keyboard, KEY_A), "a");
}

TEST(RawKeyboard, ModifiersFollowTheHeldKeys) {
    TeskTest::KeyboardEnvironment environment("us", "", "C");
    Tesk::RawKeyboard keyboard;
    std::string error;
    ASSERT_TRUE(keyboard.create(error)) << error;

    const struct {
        std::uint32_t code;
        // Each modifier has a bit of its own: 1, 2, 4 and 8.
        std::uint32_t mask;
    } cases[] = {
        {KEY_LEFTSHIFT, 1}, {KEY_LEFTCTRL, 2}, {KEY_LEFTALT, 4}, {KEY_LEFTMETA, 8}};
    for (const auto& c : cases) {
        keyboard.update(c.code, true);
        EXPECT_EQ(keyboard.modifierMask(), c.mask) << c.code;
        // The raw depressed mask is only checked for being set, since its bits are the keymap's
        // own.
        EXPECT_NE(keyboard.modifiers().depressed, 0u) << c.code;
        keyboard.update(c.code, false);
        EXPECT_EQ(keyboard.modifierMask(), 0u) << c.code;
    }
    // Shift stays down for the rest of the test, which gives the capital A.
    keyboard.update(KEY_LEFTSHIFT, true);
    EXPECT_EQ(keyboard.text(KEY_A, true), "A");
    EXPECT_TRUE(keyboard.repeats(KEY_A));
    EXPECT_FALSE(keyboard.repeats(KEY_LEFTSHIFT));
}

TEST(RawKeyboard, ALocaleWithoutComposeTableStillGivesText) {
    // No compose table can be found for this locale. Creation must still succeed, with letters
    // coming straight from the layout.
    TeskTest::KeyboardEnvironment environment("us", "intl", "xx_NO.WHERE");
    Tesk::RawKeyboard keyboard;
    std::string error;
    ASSERT_TRUE(keyboard.create(error)) << error;
    EXPECT_EQ(type(keyboard, KEY_A), "a");
}

} // namespace

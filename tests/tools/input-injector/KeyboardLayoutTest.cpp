/*
 * Checks the keyboard layout on its own, without a compositor: which key and held keys produce a
 * keysym, which keysym a name stands for, and that the keymap can be written as text. Together the
 * two lookups form the path from a key name to a stroke. Keysyms the layout lacks and unknown
 * names must both be refused with invalid_argument.
 */
#include "tools/input-injector/KeyboardLayout.h"

#include "CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

namespace TeskTest {
namespace {

// xkb keycodes are evdev codes plus 8.
constexpr xkb_keycode_t xkb(uint32_t evdev) {
    // KEY_A, for example, is 30 in evdev and so 38 in xkb.
    return evdev + 8;
}

struct StrokeCase {
    const char* name;
    xkb_keysym_t keysym;
    xkb_keycode_t key;
    // Keys to hold down while the main key is struck; empty when the keysym is on the key's
    // unshifted level.
    std::vector<xkb_keycode_t> held;
};

void PrintTo(const StrokeCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyboardLayoutStroke : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(KeyboardLayoutStroke, PressesTheKeyWithItsShiftLevel) {
    const KeyboardLayout layout;
    const KeyStroke stroke = layout.strokeFor(GetParam().keysym);
    EXPECT_EQ(stroke.key, GetParam().key);
    EXPECT_EQ(stroke.heldKeys, GetParam().held);
}

// Pairs such as 1 and exclam, or a and A, share one key and differ only in the held Shift.
// Modifier keysyms such as Control_L are ordinary keys here and need nothing held.
INSTANTIATE_TEST_SUITE_P(
    UsLayout, KeyboardLayoutStroke,
    ::testing::Values(StrokeCase{"a", XKB_KEY_a, xkb(KEY_A), {}},
                      StrokeCase{"A", XKB_KEY_A, xkb(KEY_A), {xkb(KEY_LEFTSHIFT)}},
                      StrokeCase{"1", XKB_KEY_1, xkb(KEY_1), {}},
                      StrokeCase{"exclam", XKB_KEY_exclam, xkb(KEY_1), {xkb(KEY_LEFTSHIFT)}},
                      StrokeCase{"space", XKB_KEY_space, xkb(KEY_SPACE), {}},
                      StrokeCase{"Return", XKB_KEY_Return, xkb(KEY_ENTER), {}},
                      StrokeCase{
                          "ISO_Left_Tab", XKB_KEY_ISO_Left_Tab, xkb(KEY_TAB), {xkb(KEY_LEFTSHIFT)}},
                      StrokeCase{"Control_L", XKB_KEY_Control_L, xkb(KEY_LEFTCTRL), {}},
                      StrokeCase{"Super_L", XKB_KEY_Super_L, xkb(KEY_LEFTMETA), {}},
                      StrokeCase{"F5", XKB_KEY_F5, xkb(KEY_F5), {}}),
    CaseName());

TEST(KeyboardLayoutStroke, RefusesKeysymsTheLayoutLacks) {
    const KeyboardLayout layout;
    // Both are genuine keysyms, so the refusal comes from the US layout having no key for them,
    // not from an invalid value.
    EXPECT_THROW(layout.strokeFor(XKB_KEY_eacute), std::invalid_argument);
    EXPECT_THROW(layout.strokeFor(XKB_KEY_Greek_alpha), std::invalid_argument);
}

struct NameCase {
    // Serves both as the name looked up and as the label of the case.
    const char* name;
    xkb_keysym_t keysym;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyboardLayoutKeysymName : public ::testing::TestWithParam<NameCase> {};

TEST_P(KeyboardLayoutKeysymName, FindsTheKeysym) {
    EXPECT_EQ(KeyboardLayout::keysymNamed(GetParam().name), GetParam().keysym);
}

// Case is forgiven only where it leaves no doubt: "return" finds Return, yet "a" and "A" must stay
// two different keysyms. A lookup that ignored case from the start could mix up the letters, so an
// exact match has to win.
INSTANTIATE_TEST_SUITE_P(Names, KeyboardLayoutKeysymName,
                         ::testing::Values(NameCase{"a", XKB_KEY_a}, NameCase{"A", XKB_KEY_A},
                                           NameCase{"Return", XKB_KEY_Return},
                                           NameCase{"return", XKB_KEY_Return},
                                           NameCase{"F12", XKB_KEY_F12},
                                           NameCase{"space", XKB_KEY_space}),
                         CaseName());

TEST(KeyboardLayoutKeysymName, RefusesUnknownNames) {
    EXPECT_THROW(KeyboardLayout::keysymNamed("NoSuchKey"), std::invalid_argument);
    EXPECT_THROW(KeyboardLayout::keysymNamed(""), std::invalid_argument);
}

TEST(KeyboardLayoutKeymap, SerialisesToXkbText) {
    // Looks only at how the text begins, so the test does not depend on the details of the keymap.
    EXPECT_THAT(KeyboardLayout().keymapText(), ::testing::StartsWith("xkb_keymap {"));
}

} // namespace
} // namespace TeskTest

/*
 * Exercises keyboard translation against a real "us" keymap that libxkbcommon generates as text.
 * The fixture compiles that text before each test; the tests then feed key events or modifier
 * masks and read back text, repeat flags and a compact modifier mask. The rest covers bad input. A
 * keymap text that is refused leaves the object empty, while a descriptor that cannot be mapped
 * leaves the earlier keymap in use.
 */
#include "app/XkbKeyboard.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

// XKB keycodes are evdev codes plus 8, so evdev key 30 is looked up as 38.
constexpr uint32_t keyA = 30 + 8;
constexpr uint32_t keyShift = 42 + 8;

// The "us" layout as a compositor would send it.
std::string usKeymapText() {
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(XKB_CONTEXT_NO_FLAGS), &xkb_context_unref);
    const xkb_rule_names names{nullptr, nullptr, "us", nullptr, nullptr};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS),
        &xkb_keymap_unref);
    // The caller owns this string and it comes from malloc, so free is its deleter; the return
    // statement copies it before that happens.
    std::unique_ptr<char, decltype(&free)> text(
        xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1), &free);
    return text.get();
}

class XkbKeyboardTest : public ::testing::Test {
protected:
    // The size here counts the terminating NUL. OnlyTheGivenSizeIsRead passes the bare length, and
    // that compiles as well.
    void SetUp() override { ASSERT_TRUE(keyboard.compile(text.c_str(), text.size() + 1)); }

    // The depressed mask of one named modifier.
    uint32_t maskOf(const char* name) const {
        std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
            xkb_context_new(XKB_CONTEXT_NO_FLAGS), &xkb_context_unref);
        std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
            xkb_keymap_new_from_string(context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                       XKB_KEYMAP_COMPILE_NO_FLAGS),
            &xkb_keymap_unref);
        // An index of 2 becomes the mask 4. The name must exist in the keymap: for an unknown one
        // the library returns an invalid index that is too large to shift by.
        return 1u << xkb_keymap_mod_get_index(keymap.get(), name);
    }

    const std::string text = usKeymapText();
    XkbKeyboard keyboard;
};

TEST_F(XkbKeyboardTest, KeysGiveTextByTheHeldModifiers) {
    EXPECT_EQ(keyboard.text(keyA), "a");
    EXPECT_EQ(keyboard.modifierMask(), 0u);
    keyboard.updateKey(keyShift, true);
    EXPECT_EQ(keyboard.text(keyA), "A");
    // Shift changes what other keys give but has no text of its own.
    EXPECT_EQ(keyboard.text(keyShift), "");
    keyboard.updateKey(keyShift, false);
    EXPECT_EQ(keyboard.text(keyA), "a");
    EXPECT_TRUE(keyboard.repeats(keyA));
    EXPECT_FALSE(keyboard.repeats(keyShift));
}

TEST_F(XkbKeyboardTest, ModifierMasksFollowTheCompositorsState) {
    const struct {
        const char* name;
        uint32_t bit;
    } cases[] = {{XKB_MOD_NAME_SHIFT, 1}, {XKB_MOD_NAME_CTRL, 2}, {XKB_MOD_NAME_ALT, 4},
                 {XKB_MOD_NAME_LOGO, 8}};
    uint32_t all = 0;
    for (const auto& c : cases) {
        // The mask goes in with the keymap's own bit positions and comes out as the fixed bits of
        // the table, so callers need not know the keymap's indices.
        keyboard.updateMask(maskOf(c.name), 0, 0, 0);
        EXPECT_EQ(keyboard.modifierMask(), c.bit) << c.name;
        all |= maskOf(c.name);
    }
    keyboard.updateMask(all, 0, 0, 0);
    // 1 + 2 + 4 + 8: the four bits combine without overlapping.
    EXPECT_EQ(keyboard.modifierMask(), 15u);
    // A locked Shift (not Caps Lock) counts as well.
    keyboard.updateMask(0, 0, maskOf(XKB_MOD_NAME_SHIFT), 0);
    EXPECT_EQ(keyboard.modifierMask(), 1u);
}

TEST_F(XkbKeyboardTest, OnlyTheGivenSizeIsRead) {
    // The keymap followed by bytes that would break it if they were read.
    std::string padded = text + "}}} garbage {{{";
    XkbKeyboard exact;
    EXPECT_TRUE(exact.compile(padded.data(), text.size()));
    XkbKeyboard cut;
    // Half the text breaks off inside the keymap and cannot parse. The object must then still
    // answer queries, with empty text and a mask of 0.
    EXPECT_FALSE(cut.compile(padded.data(), text.size() / 2));
    EXPECT_FALSE(cut.hasKeymap());
    EXPECT_FALSE(cut.hasState());
    EXPECT_EQ(cut.text(keyA), "");
    EXPECT_EQ(cut.modifierMask(), 0u);
}

TEST_F(XkbKeyboardTest, AFailedKeymapForgetsThePreviousOne) {
    // The fixture has already compiled a good keymap, so this shows that a failed one replaces it
    // with nothing. 12 is the length of the literal without its NUL.
    EXPECT_FALSE(keyboard.compile("xkb_keymap {", 12));
    EXPECT_FALSE(keyboard.hasKeymap());
    EXPECT_FALSE(keyboard.repeats(keyA));
}

// Keymaps the system's keymap compiler crashes on are refused, never handed on.
TEST_F(XkbKeyboardTest, KeymapsThatCrashTheCompilerAreRefused) {
    const std::string keys[] = {"{ ,[ z ] }", "{ , type = \"X\" }", "{ vmods = [] }",
                                "{ [ z ], virtualMods = [ ] }", "{ type[Group1] = [] }"};
    for (const std::string& key : keys) {
        const std::string keymap = "xkb_keymap { xkb_keycodes { <AB01> = 52; }; xkb_types { }; "
                                   "xkb_compat { }; xkb_symbols { key <AB01> " +
                                   key + "; }; };";
        EXPECT_FALSE(keyboard.compile(keymap.c_str(), keymap.size())) << key;
        EXPECT_FALSE(keyboard.hasKeymap()) << key;
    }
    // The same punctuation in comments and names is no reason to refuse.
    const std::string named = "xkb_keymap { xkb_keycodes { <AB01> = 52; }; xkb_types { }; "
                              "xkb_compat { }; xkb_symbols \"{,=[]\" { key <AB01> { // {,\n"
                              " # = []\n [ z ] }; }; };";
    EXPECT_TRUE(keyboard.compile(named.c_str(), named.size()));
}

TEST_F(XkbKeyboardTest, AKeymapComesThroughADescriptor) {
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.c_str(), text.size() + 1), static_cast<ssize_t>(text.size() + 1));
    XkbKeyboard mapped;
    EXPECT_TRUE(mapped.compileFromFd(fd, text.size() + 1));
    EXPECT_EQ(mapped.text(keyA), "a");
    // A mapping that cannot be made keeps what there was.
    EXPECT_FALSE(mapped.compileFromFd(-1, text.size()));
    // mmap refuses a length of zero, so this fails before any text is compiled and the earlier
    // state survives.
    EXPECT_FALSE(mapped.compileFromFd(fd, 0));
    EXPECT_TRUE(mapped.hasState());
    close(fd);
}

} // namespace

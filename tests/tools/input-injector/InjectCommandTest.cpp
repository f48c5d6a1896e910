/*
 * Feeds single command lines to parseInjectCommand() and checks its three outcomes: a command
 * value, no value for a line with nothing to run, and a std::invalid_argument for a bad line.
 * Tables of lines drive the first and the last outcome, with one test per row; nothing is
 * injected, so no compositor is needed.
 */
#include "tools/input-injector/InjectCommand.h"

#include "CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace TeskTest {
namespace {

// The name ends up in the gtest case name, so it must be unique within its table.
struct CommandCase {
    const char* name;
    const char* line;
    InjectCommand command;
};

void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.name;
}

class InjectCommandParse : public ::testing::TestWithParam<CommandCase> {};

TEST_P(InjectCommandParse, GivesTheCommand) {
    const auto command = parseInjectCommand(GetParam().line);
    // Stops the test before the empty optional would be dereferenced below.
    ASSERT_TRUE(command.has_value());
    // The comparison sits inside EXPECT_TRUE, so a failure shows the input line, not the two
    // commands.
    EXPECT_TRUE(*command == GetParam().command) << GetParam().line;
}

// In a chord the last part is the key and the parts before it are modifiers, in whatever order:
// ctrl+alt gives Ctrl held and the key Alt_L, while shift alone gives the key Shift_L with no
// modifier. A scroll without "discrete" has no step count, which is not the same as zero steps.
// Preedit cursors count bytes: left out, both go to the end, 4 for "kana"; in "日本" each character
// takes 3 bytes, so 0 3 spans the first one.
INSTANTIATE_TEST_SUITE_P(
    Lines, InjectCommandParse,
    ::testing::Values(
        CommandCase{"MoveTo", "motion-absolute 10 20", MoveToCommand{10, 20}},
        CommandCase{"MoveBy", "motion -2.5 4", MoveByCommand{-2.5, 4}},
        CommandCase{"LeftClick", "button left click",
                    ButtonCommand{PointerButton::Left, PressAction::PressAndRelease}},
        CommandCase{"RightPress", "button right press",
                    ButtonCommand{PointerButton::Right, PressAction::Press}},
        CommandCase{"MiddleRelease", "button middle release",
                    ButtonCommand{PointerButton::Middle, PressAction::Release}},
        CommandCase{"SmoothScroll", "scroll vertical 15",
                    ScrollCommand{ScrollAxis::Vertical, 15, std::nullopt}},
        CommandCase{"WheelScroll", "scroll horizontal -30 discrete -2",
                    ScrollCommand{ScrollAxis::Horizontal, -30, -2}},
        CommandCase{"PlainKey", "key a tap", KeyCommand{{0, "a"}, PressAction::PressAndRelease}},
        CommandCase{"ChordPress", "key ctrl+a press",
                    KeyCommand{{ModifierCtrl, "a"}, PressAction::Press}},
        CommandCase{"AllModifiers", "key super+alt+shift+ctrl+F5 release",
                    KeyCommand{{ModifierCtrl | ModifierShift | ModifierAlt | ModifierSuper, "F5"},
                               PressAction::Release}},
        CommandCase{"ModifierKeyAlone", "key shift press",
                    KeyCommand{{0, "Shift_L"}, PressAction::Press}},
        CommandCase{"ModifierAsKey", "key ctrl+alt tap",
                    KeyCommand{{ModifierCtrl, "Alt_L"}, PressAction::PressAndRelease}},
        CommandCase{"TypeWord", "type hello", TypeCommand{"hello"}},
        CommandCase{"TypeQuoted", "type \"hello world\"", TypeCommand{"hello world"}},
        CommandCase{"PreeditCursorAtEnd", "preedit kana", PreeditCommand{"kana", 4, 4}},
        CommandCase{"PreeditWithCursor", "preedit \"日本\" 0 3", PreeditCommand{"日本", 0, 3}},
        CommandCase{"PreeditEmpty", "preedit \"\"", PreeditCommand{"", 0, 0}},
        CommandCase{"PreeditHiddenCursor", "preedit hidden -1 -1",
                    PreeditCommand{"hidden", -1, -1}},
        CommandCase{"CommitQuoted", "commit \"two words\"", CommitCommand{"two words"}},
        CommandCase{"DeleteSurrounding", "delete-surrounding 3 1", DeleteSurroundingCommand{3, 1}},
        CommandCase{"Sync", "  sync  ", SyncCommand{}}),
    CaseName());

// A plain TEST can share this suite name because the table's cases are registered as
// Lines/InjectCommandParse.
TEST(InjectCommandParse, SkipsBlankLinesAndComments) {
    // Blanks before the # do not stop a line from being a comment. An empty result tells such a
    // line apart from a bad one, which throws.
    for (const char* line : {"", "   ", "# a comment", "  #motion 1 2"})
        EXPECT_FALSE(parseInjectCommand(line).has_value()) << line;
}

// The error is a substring of the message, so some rows check the usage text as well and others
// only the reason.
struct BadCommandCase {
    const char* name;
    const char* line;
    const char* error;
};

void PrintTo(const BadCommandCase& c, std::ostream* out) {
    *out << c.name;
}

class InjectCommandRejects : public ::testing::TestWithParam<BadCommandCase> {};

// FAIL() is reached only if the parser accepts the line; it records the failure and returns
// without throwing, so the handler does not hide it.
TEST_P(InjectCommandRejects, WithAReason) {
    try {
        parseInjectCommand(GetParam().line);
        FAIL() << "accepted " << GetParam().line;
    } catch (const std::invalid_argument& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(GetParam().error));
    }
}

// Several rows use words or numbers that are valid elsewhere. Fractions are refused for
// motion-absolute but accepted by motion; "tap" belongs to keys and "click" to buttons; -1 is a
// valid preedit cursor but not a valid length to delete. For chords the empty part decides the
// message: "ctrl+" names no key, while "+a" has an empty modifier. Unquoted text with a blank
// fails on the word count, because type takes exactly one word.
INSTANTIATE_TEST_SUITE_P(
    Lines, InjectCommandRejects,
    ::testing::Values(
        BadCommandCase{"UnknownCommand", "jump 1 2", "unknown command \"jump\""},
        BadCommandCase{"TooFewWords", "motion-absolute 10",
                       "wrong number of words (usage: motion-absolute X Y)"},
        BadCommandCase{"TooManyWords", "motion-absolute 10 20 30", "wrong number of words"},
        BadCommandCase{"FractionalPosition", "motion-absolute 1.5 2",
                       "\"1.5\" is not a valid number"},
        BadCommandCase{"NonNumericPosition", "motion-absolute x 2", "\"x\" is not a valid number"},
        BadCommandCase{"NumberWithUnit", "motion 1 2px", "\"2px\" is not a valid number"},
        BadCommandCase{"UnknownButton", "button back click", "unexpected word \"back\""},
        BadCommandCase{"ButtonTap", "button left tap", "unexpected word \"tap\""},
        BadCommandCase{"UnknownAxis", "scroll diagonal 1", "unexpected word \"diagonal\""},
        BadCommandCase{"DiscreteWithoutSteps", "scroll vertical 1 discrete",
                       "wrong number of words"},
        BadCommandCase{"UnknownScrollWord", "scroll vertical 1 steps 2",
                       "unexpected word \"steps\""},
        BadCommandCase{"KeyClick", "key a click", "unexpected word \"click\""},
        BadCommandCase{"UnknownModifier", "key hyper+a tap", "unexpected word \"hyper\""},
        BadCommandCase{"ChordWithoutKey", "key ctrl+ tap", "names no key"},
        BadCommandCase{"EmptyModifier", "key +a tap", "unexpected word \"\""},
        BadCommandCase{"UnquotedText", "type two words",
                       "wrong number of words (usage: type TEXT)"},
        BadCommandCase{"UnterminatedText", "type \"open", "unterminated"},
        BadCommandCase{"OneCursorPosition", "preedit text 1", "give both cursor positions or none"},
        BadCommandCase{"NegativeLength", "delete-surrounding -1 0", "\"-1\" is not a valid number"},
        BadCommandCase{"SyncWithWords", "sync now", "wrong number of words"}),
    CaseName());

} // namespace
} // namespace TeskTest

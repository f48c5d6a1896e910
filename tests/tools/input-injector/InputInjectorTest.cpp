/*
 * Drives the injector against a real headless compositor and checks what a window receives for
 * pointer motion, buttons, scrolling, key chords and typed text. Input travels from the injector
 * through the compositor to the window's recorder, so results come later and the tests wait for
 * them rather than read at once. Where an extra event would be an error, or none may come,
 * settle() runs before the final check. Refused input is checked by its exception type.
 */
#include "CaseName.h"
#include "InjectionSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <wayland-client-protocol.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <bit>
#include <functional>

namespace TeskTest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Suits exact comparison because Wayland sends coordinates in steps of 1/256, and positions such
// as 125.5 fit that without rounding.
bool pointerAt(const InputRecorder& recorder, double x, double y) {
    return recorder.pointer().lastPosition() == PointerPosition{x, y};
}

// Absolute positions map onto the output's logical size, whatever its scale.
struct AbsoluteMotionCase {
    const char* name;
    double scale;
    int32_t x;
    int32_t y;
};

void PrintTo(const AbsoluteMotionCase& c, std::ostream* out) {
    *out << c.name;
}

// Each case starts its own session, since the scale has to be set before the compositor starts.
class InputInjectorAbsoluteMotion : public ::testing::TestWithParam<AbsoluteMotionCase> {};

TEST_P(InputInjectorAbsoluteMotion, ArrivesAtThatSurfacePosition) {
    InjectionSession session({.scale = GetParam().scale});
    session.injector().moveTo(GetParam().x, GetParam().y);
    EXPECT_TRUE(session.recorder().waitFor([&] {
        return pointerAt(session.recorder(), GetParam().x, GetParam().y);
    })) << "positions: "
        << ::testing::PrintToString(session.recorder().pointer().positions());
}

// At scale 2 the 1280x720 output is only 640x360 in logical units, so its last position is 639,359
// and its centre 320,180.
INSTANTIATE_TEST_SUITE_P(Outputs, InputInjectorAbsoluteMotion,
                         ::testing::Values(AbsoluteMotionCase{"Scale1Corner", 1, 10, 20},
                                           AbsoluteMotionCase{"Scale1Centre", 1, 640, 360},
                                           AbsoluteMotionCase{"Scale1LastPixel", 1, 1279, 719},
                                           AbsoluteMotionCase{"Scale2Centre", 2, 320, 180},
                                           AbsoluteMotionCase{"Scale2LastPixel", 2, 639, 359}),
                         CaseName());

class InputInjectorTest : public ::testing::Test {
protected:
    // Gives relative motion, buttons and scrolls a known start: the window has seen the pointer at
    // 100,100 before anything else is sent.
    void moveInside() {
        injector().moveTo(100, 100);
        ASSERT_TRUE(recorder().waitFor([&] { return pointerAt(recorder(), 100, 100); }));
    }

    InputInjector& injector() { return session_.injector(); }
    InputRecorder& recorder() { return session_.recorder(); }

    // GoogleTest builds a new fixture for each test, so the recorder starts without events from
    // earlier tests.
    InjectionSession session_;
};

TEST_F(InputInjectorTest, RelativeMotionMovesFromThePointerPosition) {
    moveInside();
    // From 100,100 this gives 100 + 25.5 = 125.5 and 100 - 10 = 90; the fraction must survive the
    // trip.
    injector().moveBy(25.5, -10);
    EXPECT_TRUE(recorder().waitFor([&] { return pointerAt(recorder(), 125.5, 90); }));
}

TEST_F(InputInjectorTest, RefusesPositionsOutsideTheOutput) {
    // Each pair lies one step past a different edge: valid x runs from 0 to 1279 and valid y from
    // 0 to 719. The first is spelled std::pair so that the type of the list can be deduced.
    for (auto [x, y] : {std::pair{1280, 0}, {0, 720}, {-1, 5}, {5, -1}})
        EXPECT_THROW(injector().moveTo(x, y), std::out_of_range) << x << "," << y;
}

struct ButtonStep {
    PointerButton button;
    PressAction action;
};

// Steps are what is injected and events what must arrive; the counts differ, as one
// PressAndRelease step makes two events.
struct ButtonCase {
    const char* name;
    std::vector<ButtonStep> steps;
    std::vector<ButtonEvent> events;
};

void PrintTo(const ButtonCase& c, std::ostream* out) {
    *out << c.name;
}

class InputInjectorButtons : public InputInjectorTest,
                             public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(InputInjectorButtons, ArriveInOrder) {
    moveInside();
    for (const ButtonStep& step : GetParam().steps)
        injector().button(step.button, step.action);
    // Waits for at least the expected number, so that a surplus event does not turn into a timeout
    // but shows up in the exact comparison below.
    EXPECT_TRUE(recorder().waitFor(
        [&] { return recorder().pointer().buttons().size() >= GetParam().events.size(); }));
    // Brings in any surplus event still on its way, which the comparison would otherwise miss.
    session_.settle();
    EXPECT_THAT(recorder().pointer().buttons(), ElementsAreArray(GetParam().events));
}

// The last case nests one click in another: three steps give four events, and the left release
// must come after both right events.
INSTANTIATE_TEST_SUITE_P(
    Sequences, InputInjectorButtons,
    ::testing::Values(
        ButtonCase{"LeftClick",
                   {{PointerButton::Left, PressAction::PressAndRelease}},
                   {{BTN_LEFT, true}, {BTN_LEFT, false}}},
        ButtonCase{"RightPress", {{PointerButton::Right, PressAction::Press}}, {{BTN_RIGHT, true}}},
        ButtonCase{"MiddlePressThenRelease",
                   {{PointerButton::Middle, PressAction::Press},
                    {PointerButton::Middle, PressAction::Release}},
                   {{BTN_MIDDLE, true}, {BTN_MIDDLE, false}}},
        ButtonCase{"LeftHeldWhileRightClicks",
                   {{PointerButton::Left, PressAction::Press},
                    {PointerButton::Right, PressAction::PressAndRelease},
                    {PointerButton::Left, PressAction::Release}},
                   {{BTN_LEFT, true}, {BTN_RIGHT, true}, {BTN_RIGHT, false}, {BTN_LEFT, false}}}),
    CaseName());

// The optional step count selects the kind of scroll: without it the event must name a continuous
// source and 0 steps, with it a wheel source and that same count.
struct ScrollCase {
    const char* name;
    ScrollAxis axis;
    double amount;
    std::optional<int32_t> steps;
    ScrollEvent event;
};

void PrintTo(const ScrollCase& c, std::ostream* out) {
    *out << c.name;
}

class InputInjectorScroll : public InputInjectorTest,
                            public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(InputInjectorScroll, ArrivesAsOneFrame) {
    moveInside();
    injector().scroll(GetParam().axis, GetParam().amount, GetParam().steps);
    EXPECT_TRUE(recorder().waitFor([&] { return !recorder().pointer().scrolls().empty(); }));
    session_.settle();
    // A single element is demanded: amount, step count and source must arrive joined in one event,
    // not spread over several.
    EXPECT_THAT(recorder().pointer().scrolls(), ElementsAre(GetParam().event));
}

// The negative cases check that the sign is kept, both in the amount and in the steps: -30 with -2
// steps arrives as -30 and -2.
INSTANTIATE_TEST_SUITE_P(
    Axes, InputInjectorScroll,
    ::testing::Values(
        ScrollCase{"VerticalSmooth",
                   ScrollAxis::Vertical,
                   15,
                   std::nullopt,
                   {WL_POINTER_AXIS_VERTICAL_SCROLL, 15, 0, WL_POINTER_AXIS_SOURCE_CONTINUOUS}},
        ScrollCase{"HorizontalSmooth",
                   ScrollAxis::Horizontal,
                   -7.5,
                   std::nullopt,
                   {WL_POINTER_AXIS_HORIZONTAL_SCROLL, -7.5, 0, WL_POINTER_AXIS_SOURCE_CONTINUOUS}},
        ScrollCase{"VerticalWheel",
                   ScrollAxis::Vertical,
                   15,
                   1,
                   {WL_POINTER_AXIS_VERTICAL_SCROLL, 15, 1, WL_POINTER_AXIS_SOURCE_WHEEL}},
        ScrollCase{"HorizontalWheelBack",
                   ScrollAxis::Horizontal,
                   -30,
                   -2,
                   {WL_POINTER_AXIS_HORIZONTAL_SCROLL, -30, -2, WL_POINTER_AXIS_SOURCE_WHEEL}}),
    CaseName());

// The chord's parts rather than a KeyChord: GCC 12 warns wrongly
// (maybe-uninitialized) about destroying a string inside these temporaries
// in -O3 builds.
struct KeyCase {
    const char* name;
    // A bit mask, one bit for each modifier; the test counts its bits to know how many keys to
    // expect.
    unsigned modifierKeys;
    const char* keyName;
    uint32_t keysym;
    // Modifiers in force at the press, under their xkb names: Alt appears as Mod1 and Super as
    // Mod4. The comparison is ordered, so Shift is listed before Control.
    std::vector<std::string> modifiers;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

// The press of the chord's own key: the last press, after its modifiers.
const KeyEvent* lastPress(const std::vector<KeyEvent>& keys) {
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        if (key->pressed)
            return &*key;
    }
    // Null when nothing was pressed. Otherwise the result points into the caller's vector and is
    // valid only while its elements stay in place.
    return nullptr;
}

class InputInjectorKeys : public InputInjectorTest,
                          public ::testing::WithParamInterface<KeyCase> {};

TEST_P(InputInjectorKeys, GiveTheKeysymWithTheModifiersActive) {
    injector().key({GetParam().modifierKeys, GetParam().keyName}, PressAction::PressAndRelease);
    // Every key in the chord gives a press and a release: ctrl+shift+Tab has two modifier bits, so
    // 2 * (1 + 2) = 6 events. This is a minimum, because the Shift that a plain "A" needs is not
    // in the mask.
    const auto pressesAndReleases = 2 * (1 + std::popcount(GetParam().modifierKeys));
    ASSERT_TRUE(recorder().waitFor([&] {
        return recorder().keyboard().keys().size() >= static_cast<size_t>(pressesAndReleases);
    }));
    const KeyEvent* press = lastPress(recorder().keyboard().keys());
    // Must be fatal, as the next lines read through the pointer.
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->keysym, GetParam().keysym);
    EXPECT_THAT(press->modifiers, ElementsAreArray(GetParam().modifiers));
    // The modifiers must be let go again after the chord, or they would change later input. That
    // may arrive after the key events, hence another wait.
    EXPECT_TRUE(recorder().waitFor([&] { return recorder().keyboard().modifiers().empty(); }));
}

// The expected keysym is the one produced with the modifiers applied, not the one named: shift
// with "a" gives A, and Shift turns Tab into ISO_Left_Tab. "A" without a modifier must bring its
// own Shift.
INSTANTIATE_TEST_SUITE_P(
    Chords, InputInjectorKeys,
    ::testing::Values(KeyCase{"a", 0, "a", XKB_KEY_a, {}},
                      KeyCase{"ctrl+a", ModifierCtrl, "a", XKB_KEY_a, {"Control"}},
                      KeyCase{"shift+a", ModifierShift, "a", XKB_KEY_A, {"Shift"}},
                      KeyCase{"A", 0, "A", XKB_KEY_A, {"Shift"}},
                      KeyCase{"alt+x", ModifierAlt, "x", XKB_KEY_x, {"Mod1"}},
                      KeyCase{"super+Return", ModifierSuper, "Return", XKB_KEY_Return, {"Mod4"}},
                      KeyCase{"ctrl+shift+Tab",
                              ModifierCtrl | ModifierShift,
                              "Tab",
                              XKB_KEY_ISO_Left_Tab,
                              {"Shift", "Control"}},
                      KeyCase{"F5", 0, "F5", XKB_KEY_F5, {}}),
    CaseName());

TEST_F(InputInjectorTest, HeldModifierAppliesToLaterKeys) {
    // Shift is sent here as an ordinary key with only a press, so it stays down until the separate
    // release below.
    injector().key({0, "Shift_L"}, PressAction::Press);
    injector().key({0, "b"}, PressAction::PressAndRelease);
    injector().key({0, "Shift_L"}, PressAction::Release);
    injector().key({0, "b"}, PressAction::PressAndRelease);
    // Two events for Shift and two for each of the two b strokes make six.
    ASSERT_TRUE(recorder().waitFor([&] { return recorder().keyboard().keys().size() >= 6; }));
    EXPECT_EQ(recorder().keyboard().typedText(), "Bb");
}

TEST_F(InputInjectorTest, TypesTextWithShiftWhereNeeded) {
    // Mixes characters that need Shift on the US layout, such as H, !, ( and _, with ones that do
    // not, so Shift has to go on and off within the text.
    const std::string text = "Hello, World! (tesk_1.0) \"ok\"?";
    injector().type(text);
    EXPECT_TRUE(recorder().waitFor([&] { return recorder().keyboard().typedText() == text; }))
        << recorder().keyboard().typedText();
}

TEST_F(InputInjectorTest, TypesNewlineAsEnterAndTabAsTab) {
    injector().type("a\tb\n");
    // Four characters with a press and a release each make eight events; none of them needs Shift.
    ASSERT_TRUE(recorder().waitFor([&] { return recorder().keyboard().keys().size() >= 8; }));
    std::vector<uint32_t> pressed;
    for (const KeyEvent& key : recorder().keyboard().keys()) {
        if (key.pressed)
            pressed.push_back(key.keysym);
    }
    EXPECT_THAT(pressed, ElementsAre(XKB_KEY_a, XKB_KEY_Tab, XKB_KEY_b, XKB_KEY_Return));
}

// Holds a function rather than a key name, so that one test covers both key() and type().
struct RefusedKeyCase {
    const char* name;
    std::function<void(InputInjector&)> inject;
};

void PrintTo(const RefusedKeyCase& c, std::ostream* out) {
    *out << c.name;
}

class InputInjectorRefusesKeys : public InputInjectorTest,
                                 public ::testing::WithParamInterface<RefusedKeyCase> {};

TEST_P(InputInjectorRefusesKeys, BeforeSendingAnything) {
    EXPECT_THROW(GetParam().inject(injector()), std::invalid_argument);
    // An empty record right after the exception would prove little, since events could still be on
    // their way.
    session_.settle();
    EXPECT_THAT(recorder().keyboard().keys(), ::testing::IsEmpty());
}

// The two typed strings begin with characters the layout has, "caf" and "ab", so the whole text
// must be checked before its first key goes out. The byte C3 opens a two-byte UTF-8 sequence that
// is never completed.
INSTANTIATE_TEST_SUITE_P(
    Inputs, InputInjectorRefusesKeys,
    ::testing::Values(
        RefusedKeyCase{"UnknownKeyName",
                       [](InputInjector& injector) {
                           // Ctrl itself is valid, so this also shows that the name is looked up
                           // before the modifier is pressed.
                           injector.key({ModifierCtrl, "NoSuchKey"}, PressAction::PressAndRelease);
                       }},
        RefusedKeyCase{"KeysymOutsideTheLayout",
                       [](InputInjector& injector) {
                           // A genuine keysym name, unlike the one above; it fails because no key
                           // of the layout produces it.
                           injector.key({0, "eacute"}, PressAction::PressAndRelease);
                       }},
        RefusedKeyCase{"CharacterOutsideTheLayout",
                       [](InputInjector& injector) { injector.type("caf\u00e9"); }},
        RefusedKeyCase{"MalformedUtf8", [](InputInjector& injector) { injector.type("ab\xC3"); }}),
    CaseName());

TEST(InputInjectorOutputs, PointerMappedToTheSecondOutputLeavesTheWindow) {
    InjectionSession session({.secondOutput = true});
    session.injector().moveTo(100, 100);
    // The pointer must be seen inside first, so that the wait below proves it left.
    ASSERT_TRUE(session.recorder().waitFor([&] { return session.recorder().pointer().inside(); }));
    // One device per output; this one brings no second input method.
    InputInjector onSecond({.outputName = "HEADLESS-2", .inputMethod = false});
    // The same numbers as before, but counted from the second output's corner, where the window
    // does not reach.
    onSecond.moveTo(100, 100);
    EXPECT_TRUE(session.recorder().waitFor([&] { return !session.recorder().pointer().inside(); }));
}

TEST(InputInjectorOutputs, RefusesAnUnknownOutput) {
    // Supplies the running compositor that the injector below looks for its output in.
    InjectionSession session;
    EXPECT_THROW(InputInjector({.outputName = "HEADLESS-9", .inputMethod = false}),
                 std::runtime_error);
}

} // namespace
} // namespace TeskTest

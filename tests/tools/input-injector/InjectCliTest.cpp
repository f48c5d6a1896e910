/*
 * Runs tesk-inject as a separate process and checks it from both ends: the events a window
 * receives, and the exit status and output of the process. The successful runs share a fixture
 * whose window records pointer, keyboard and text events while the process works. The failing runs
 * need no window, only a compositor to connect to and a table of invocations with the message
 * expected for each.
 */
#include "CaseName.h"
#include "InjectProcess.h"
#include "InjectionSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <wayland-client-protocol.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>

namespace TeskTest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The window's session keeps a pointer and a keyboard of its own, so the
// window holds both before tesk-inject starts and misses none of its
// events; the seat's input method is left to tesk-inject.
class InjectCliTest : public ::testing::Test {
protected:
    InputRecorder& recorder() { return session_.recorder(); }

    // Runs tesk-inject to its end while the window takes its events. Its
    // end wakes nothing on the window's connection, so it is looked at
    // between short waits rather than after one long one.
    void run(InjectProcess& process) {
        // A process that hangs fails the assertion below instead of blocking the test for good.
        // The predicate in the loop is never true, so each wait takes its whole short time and
        // events are handled meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!process.exited() && std::chrono::steady_clock::now() < deadline)
            recorder().waitFor([] { return false; }, 20);
        ASSERT_TRUE(process.exited()) << process.output();
        EXPECT_EQ(process.status(), 0) << process.output();
        // A successful run prints nothing, so a stray message fails the test even when the status
        // is 0.
        EXPECT_EQ(process.output(), "");
        // Events sent just before the process ended may still be on their way; the roundtrip
        // brings them in before the caller looks at the recorder.
        session_.window().roundtrip();
    }

    InjectionSession session_{{}, {.inputMethod = false}};
};

// The script mixes a comment and an empty line with the commands; neither may produce an event or
// an error.
TEST_F(InjectCliTest, RunsTheLinesOfStandardInput) {
    InjectProcess process({}, R"(# every kind of input
motion-absolute 200 150
button left click
scroll vertical 10 discrete 1

key ctrl+a tap
type "Hi there"
preedit kana 1 3
commit "日本"
sync
)");
    run(process);
    EXPECT_EQ(recorder().pointer().lastPosition(), (PointerPosition{200, 150}));
    EXPECT_THAT(recorder().pointer().buttons(),
                ElementsAre(ButtonEvent{BTN_LEFT, true}, ButtonEvent{BTN_LEFT, false}));
    // One discrete step must arrive together with the distance of 10 and be marked as coming from
    // a wheel.
    EXPECT_THAT(recorder().pointer().scrolls(),
                ElementsAre(ScrollEvent{WL_POINTER_AXIS_VERTICAL_SCROLL, 10, 1,
                                        WL_POINTER_AXIS_SOURCE_WHEEL}));
    // Typing "Hi there" records keys as well, so the ctrl+a press is looked for among them rather
    // than expected alone.
    EXPECT_THAT(
        recorder().keyboard().keys(),
        Contains(::testing::AllOf(::testing::Field(&KeyEvent::keysym, XKB_KEY_a),
                                  ::testing::Field(&KeyEvent::modifiers, ElementsAre("Control")))));
    // Only the end is compared, which leaves room for whatever the earlier ctrl+a tap adds to the
    // text.
    EXPECT_THAT(recorder().keyboard().typedText(), ::testing::EndsWith("Hi there"));
    // The preedit text "kana" must not show up as a commit; only the commit command produces one.
    EXPECT_THAT(recorder().text().commits(), ElementsAre("日本"));
}

TEST_F(InjectCliTest, RunsItsArgumentsAsCommands) {
    // The relative motion adds to the absolute one: 300 + 5 = 305 and 200 - 5 = 195. Standard
    // input holds a move to (1, 1), which would be the final position if it ran after the
    // arguments.
    InjectProcess process({"--output", "HEADLESS-1", "motion-absolute 300 200", "motion 5 -5"},
                          "motion-absolute 1 1\n");
    run(process);
    EXPECT_EQ(recorder().pointer().lastPosition(), (PointerPosition{305, 195}));
}

// The message is matched as a substring, so a row may give only the part that matters to it.
struct CliErrorCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* input;
    const char* message;
};

void PrintTo(const CliErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class InjectCliErrors : public ::testing::TestWithParam<CliErrorCase> {};

TEST_P(InjectCliErrors, EndWithStatusOneAndAReason) {
    HeadlessCompositor compositor({.kind = CompositorKind::Sway});
    compositor.exportEnvironment();
    InjectProcess process(GetParam().arguments, GetParam().input);
    process.wait();
    EXPECT_EQ(process.status(), 1);
    EXPECT_THAT(process.output(), HasSubstr(GetParam().message));
}

// Commands are numbered from 1 in both forms: "jump" follows "sync" and is command 2, as is the
// second input line. On an output 1280 wide the last column is 1279, so x 1280 is the first
// position outside. The NoCompositor row has a compositor running, but names another display.
INSTANTIATE_TEST_SUITE_P(
    Invocations, InjectCliErrors,
    ::testing::Values(
        CliErrorCase{"UnknownCommand",
                     {"sync", "jump 1 2"},
                     "",
                     "tesk-inject: command 2 (jump 1 2): unknown command \"jump\""},
        CliErrorCase{"MalformedLine",
                     {},
                     "motion 1 1\nbutton left tap\n",
                     "command 2 (button left tap): unexpected word \"tap\" (usage: button "
                     "left|right|middle press|release|click)"},
        CliErrorCase{"PositionOutsideTheOutput",
                     {"motion-absolute 1280 0"},
                     "",
                     "lies outside the output (1280x720)"},
        CliErrorCase{"UnknownKey", {"key ctrl+Nothing tap"}, "", "unknown key name \"Nothing\""},
        CliErrorCase{
            "UnknownOutput", {"--output", "HEADLESS-9", "sync"}, "", "no output named HEADLESS-9"},
        CliErrorCase{
            "OptionWithoutValue", {"--output"}, "", "--output needs a value\nusage: tesk-inject"},
        CliErrorCase{"NoCompositor",
                     {"--display", "no-such-display", "sync"},
                     "",
                     "cannot connect to the Wayland compositor"}),
    CaseName());

} // namespace
} // namespace TeskTest

// The control language itself: answers, errors, quoting, outputs.
#include "tests/support/wayland/AnnouncedGlobals.h"
#include "tests/support/wayland/HeadlessCompositor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace TeskTest {
namespace {

// Every test gets a compositor of its own. control_ refers into compositor_, so it has to be
// declared after it.
class ControlSocketTest : public ::testing::Test {
protected:
    HeadlessCompositor compositor_;
    CompositorControl& control_ = compositor_.control();
};

TEST_F(ControlSocketTest, MalformedCommandsAnswerWithTheReason) {
    // The counts include the command itself, so "pixel 1" has 2 words. The upper limit of 1279 is
    // the last column of an output 1280 wide, and 0x10 fails because a width of 0 is below 1.
    const struct {
        const char* command;
        const char* reason;
    } cases[] = {
        {"no-such-command", "unknown command no-such-command (try help)"},
        {"pixel 1", "pixel: expected 3 to 6 words, got 2"},
        {"pixel 99999 0", "expected a whole number from 0 to 1279, got 99999"},
        {"output add 0x10", "expected a size WIDTHxHEIGHT (1 to 16384), got 0x10"},
        {"output set HEADLESS-1 scale 0", "scale must be from 0.25 to 8"},
        {"output HEADLESS-9", "no output HEADLESS-9"},
        {"window 42", "no window matches 42"},
        {"key tap ctrl+nosuchkey", "unknown key name"},
        {"wait 10 nothing", "wait: unknown condition nothing"},
        {"text commit \"unterminated", "unterminated quote"},
    };
    for (const auto& c : cases) {
        // The refusal is the expected result here, so the answer is checked for its error text as
        // well as for failing.
        const CompositorAnswer answer = control_.ask(c.command);
        EXPECT_FALSE(answer.ok()) << c.command;
        EXPECT_EQ(answer.error(), c.reason) << c.command;
    }
    // The connection is still in order afterwards.
    EXPECT_TRUE(control_.ask("outputs").ok());
}

TEST_F(ControlSocketTest, QuotedTextSurvivesTheRoundTrip) {
    // Holds the characters a quoted word could break on: spaces, quotes, a backslash, a line break
    // and an equals sign.
    const std::string text = "two words, \"quotes\", a back\\slash,\nand a=sign";
    control_.run("clipboard set " + CompositorControl::quote(text) + " text/plain");
    EXPECT_EQ(control_.run("clipboard types").words(), std::vector<std::string>{"text/plain"});
    EXPECT_EQ(control_.run("clipboard get text/plain").text("text"), text);
    // Setting the clipboard must leave the primary selection empty.
    EXPECT_EQ(control_.run("primary types").words(), std::vector<std::string>{});
}

// Longer than a pipe holds, so the compositor reading its own selection
// only gets it whole when the text is written as the pipe drains.
TEST_F(ControlSocketTest, ARepeatedTextIsOfferedWhole) {
    // 100000 times two bytes is 200000, while a Linux pipe holds 65536 by default.
    control_.run("clipboard repeat 100000 ab text/plain");
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += "ab";
    }
    EXPECT_EQ(control_.run("clipboard get text/plain").text("text"), text);
}

TEST_F(ControlSocketTest, OutputsAreAddedResizedRescaledAndRemoved) {
    // Position 1280 puts the output right of the first one, and 800 / 1.5 = 533.3 is reported as a
    // logical width of 533.
    const auto added = control_.run("output add 800x600 scale 1.5 position 1280 0");
    EXPECT_EQ(added.text("name"), "HEADLESS-2");
    auto output = control_.run("output HEADLESS-2");
    EXPECT_EQ(output.integer("x"), 1280);
    EXPECT_EQ(output.integer("logical_width"), 533);
    EXPECT_EQ(output.number("scale"), 1.5);

    // Changes mode, refresh and scale in one command; 768 / 2 gives the logical height of 384. The
    // output is asked for again because the earlier answer holds the old values.
    control_.run("output set HEADLESS-2 mode 1024x768 refresh 30000 scale 2");
    output = control_.run("output HEADLESS-2");
    EXPECT_EQ(output.integer("width"), 1024);
    EXPECT_EQ(output.integer("refresh"), 30000);
    EXPECT_EQ(output.integer("logical_height"), 384);

    control_.run("output remove HEADLESS-2");
    EXPECT_EQ(control_.run("outputs").words(), std::vector<std::string>{"HEADLESS-1"});
}

TEST_F(ControlSocketTest, PixelsShowTheBackgroundAndTheCursorOnRequest) {
    // The same background colour comes back as a number from pixel() and as six hex digits from
    // the command.
    EXPECT_EQ(control_.pixel(10, 10), 0x203040u);
    control_.run("pointer move 100 100");
    EXPECT_EQ(control_.run("pixel 101 110").words(), std::vector<std::string>{"203040"});
    // The arrow's white inside, below its tip.
    EXPECT_EQ(control_.run("pixel 101 110 cursor").words(), std::vector<std::string>{"ffffff"});
    // A region two pixels wide and one high comes back as a single word, six digits for each
    // pixel.
    EXPECT_EQ(control_.run("region 0 0 2 1").words(), std::vector<std::string>{"203040203040"});
}

// The first condition never holds, as no window is opened, so the wait gives up at its limit of
// 50. The second holds from the start, as nothing locks the session.
TEST_F(ControlSocketTest, AWaitThatNeverHoldsTimesOut) {
    EXPECT_FALSE(control_.waitFor("mapped app_id=nobody", 50));
    EXPECT_TRUE(control_.waitFor("unlocked", 50));
}

// Stands outside the fixture because the globals to leave out have to be given when the compositor
// is constructed.
TEST(ControlSocketOptionsTest, LeftOutGlobalsAreNotAnnounced) {
    HeadlessCompositor compositor(
        {.without = "ext_session_lock_manager_v1,wp_fractional_scale_manager_v1"});
    // announcedGlobals takes no argument and finds the compositor through the environment, so this
    // has to come first.
    compositor.exportEnvironment();
    const auto globals = announcedGlobals();
    EXPECT_EQ(std::count(globals.begin(), globals.end(), "ext_session_lock_manager_v1"), 0);
    EXPECT_EQ(std::count(globals.begin(), globals.end(), "wp_fractional_scale_manager_v1"), 0);
    // A global that was not left out shows that the list was really read; an empty list would pass
    // the two checks above.
    EXPECT_EQ(std::count(globals.begin(), globals.end(), "wl_seat"), 1);
}

} // namespace
} // namespace TeskTest

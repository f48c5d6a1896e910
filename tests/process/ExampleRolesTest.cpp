// The examples of each window role in the executable on the test compositor:
// what each draws, how it answers the input it is for, and a clean log.
#include "ExampleRun.h"
#include "PixelChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Takes the overlay through pointer enter, click, leave and Escape. It waits for each pointer row
// before sending the next input, which keeps the log in the order checked at the end.
TEST(ExampleRolesTest, OverlayLightsItsButtonUnderThePointerAndClosesOnEscape) {
    ExampleRun run("overlay");
    ASSERT_TRUE(run.waitForRow("overlay ready"));
    TeskTest::CompositorControl& control = run.control();
    ASSERT_TRUE(control.waitFor("mapped role=layer"));
    // 400 by 200, centred on the 1280 by 720 output: from (440, 260).
    EXPECT_TRUE(run.waitForPixel(450, 270, 0x313244, ExampleRun::levels))
        << std::hex << control.pixel(450, 270);
    // The button's colour at rest. The same point is read again with the pointer on the button and
    // after it has left, so both changes of colour are seen.
    EXPECT_TRUE(run.waitForPixel(565, 385, 0x45475a, ExampleRun::levels))
        << std::hex << control.pixel(565, 385);
    EXPECT_GT(pixelsNear(control, {464, 280, 300, 30}, ExampleRun::textColour, 24), 50)
        << "the title";
    // Column 400 lies 40 pixels left of the panel's edge at 440.
    EXPECT_TRUE(run.waitForPixel(400, 270, 0x203040)) << "nothing beside the panel";
    control.run("pointer move 640 404");
    ASSERT_TRUE(run.waitForRow("pointer enter"));
    EXPECT_TRUE(run.waitForPixel(565, 385, ExampleRun::accentColour, ExampleRun::levels));
    control.run("pointer click left");
    ASSERT_TRUE(run.waitForRow("button clicked"));
    control.run("pointer move 100 100");
    ASSERT_TRUE(run.waitForRow("pointer leave"));
    EXPECT_TRUE(run.waitForPixel(565, 385, 0x45475a, ExampleRun::levels));
    // Keys go to the surface that has the focus, so the layer needs it before Escape is sent.
    control.run("window role=layer focus");
    control.run("key tap Escape");
    EXPECT_TRUE(control.waitFor("gone role=layer"));
    run.finishWith({"[ info ] overlay ready", "[ info ] pointer enter", "[ info ] button clicked",
                    "[ info ] pointer leave", "[ info ] overlay closed"});
}

// Moves the selection by both buttons, then by keys, then scrolls. Colours tell where the
// selection is drawn, log rows which item it is on.
TEST(ExampleRolesTest, WindowScrollsItsListAndMovesTheSelectionByButtonsAndKeys) {
    ExampleRun run("window");
    ASSERT_TRUE(run.waitForRow("window ready"));
    TeskTest::CompositorControl& control = run.control();
    ASSERT_TRUE(control.waitFor("mapped title=\"Tesk window\""));
    // A fixed place makes the screen coordinates below hold: the window's own (23, 23) is read at
    // (123, 123).
    control.run("window title=\"Tesk window\" move 100 100");
    control.run("window title=\"Tesk window\" focus");
    // The first row is selected; the second is not.
    EXPECT_TRUE(run.waitForPixel(123, 123, ExampleRun::accentColour, ExampleRun::levels))
        << std::hex << control.pixel(123, 123);
    EXPECT_TRUE(run.waitForPixel(123, 153, 0x313244, ExampleRun::levels))
        << std::hex << control.pixel(123, 153);
    EXPECT_GT(pixelsNear(control, {130, 150, 120, 26}, ExampleRun::textColour, 24), 30) << "Item 2";
    // Each row it waits for is new: Previous stops at the first item.
    control.run("pointer move 460 400"); // Previous
    control.run("pointer click left");
    // The selection was on Item 1 already, but the click still logs a row, which shows that the
    // button was hit.
    ASSERT_TRUE(run.waitForRow("selected Item 1"));
    control.run("pointer move 320 400"); // Next
    control.run("pointer click left");
    ASSERT_TRUE(run.waitForRow("selected Item 2"));
    EXPECT_TRUE(run.waitForPixel(123, 153, ExampleRun::accentColour, ExampleRun::levels));
    // The keys go on from where the buttons left the selection, from Item 2 to Item 3.
    control.run("key tap Down");
    ASSERT_TRUE(run.waitForRow("selected Item 3"));
    control.run("key tap Return");
    ASSERT_TRUE(run.waitForRow("opened Item 3"));
    // The wheel scrolls the list: the selected third row moves up to the first.
    control.run("pointer move 200 200");
    control.run("pointer scroll vertical 60 discrete 2");
    // Rows are 30 pixels apart, so the third is at 183 and scrolling by 60 brings it to 123.
    // Without the scroll this point would show Item 1, no longer selected.
    EXPECT_TRUE(run.waitForPixel(123, 123, ExampleRun::accentColour, ExampleRun::levels))
        << std::hex << control.pixel(123, 123);
    control.run("window title=\"Tesk window\" close");
    run.finishWith({"[ info ] window ready", "[ info ] selected Item 1", "[ info ] selected Item 2",
                    "[ info ] selected Item 3", "[ info ] opened Item 3",
                    "[ info ] window closed"});
}

// Checks each output by its own name and size, since the two differ and each has to be covered to
// its far corner.
TEST(ExampleRolesTest, BackgroundPaintsAGradientWithADriftingGlowOnEveryOutput) {
    TeskTest::CompositorOptions options;
    options.secondOutput = true;
    ExampleRun run("background", options);
    ASSERT_TRUE(run.waitForRow("background on HEADLESS-1 HEADLESS-2"));
    TeskTest::CompositorControl& control = run.control();
    for (const char* output : {"HEADLESS-1", "HEADLESS-2"}) {
        const std::string name = output;
        const auto [width, height] =
            name == "HEADLESS-1" ? std::pair{1280, 720} : std::pair{1920, 1080};
        // The gradient's two ends as drawn.
        EXPECT_TRUE(eventually([&] {
            // Two pixels in from opposite corners, so a gradient that stops short of the output's
            // size fails at the second point.
            return coloursNear(control.pixel(2, 2, name), 0x1f1f3d, ExampleRun::levels) &&
                   coloursNear(control.pixel(width - 2, height - 2, name), 0x733359,
                               ExampleRun::levels);
        })) << name
            << " " << std::hex << control.pixel(2, 2, name) << " "
            << control.pixel(width - 2, height - 2, name);
        // The glow drifts: what the middle of the output shows changes.
        const std::vector<uint32_t> before = regionPixels(control, {0, height / 2, width, 1, name});
        // Compares one full-width row with its earlier reading until they differ; a picture that
        // stands still fails when the wait runs out.
        EXPECT_TRUE(eventually([&] {
            return regionPixels(control, {0, height / 2, width, 1, name}) != before;
        })) << name;
    }
    // Nothing in this test closes the background, so an interrupt ends it.
    run.interrupt();
    run.finishWith({"[ info ] background on HEADLESS-1 HEADLESS-2"});
}

// Locks two outputs, types with one correction, and compares the dots drawn with the count logged
// on unlocking.
TEST(ExampleRolesTest, LockShowsDotsForTypedCharactersOnEveryOutputAndUnlocksOnEnter) {
    TeskTest::CompositorOptions options;
    options.secondOutput = true;
    ExampleRun run("lock", options);
    ASSERT_TRUE(run.waitForRow("locked 2 outputs"));
    TeskTest::CompositorControl& control = run.control();
    ASSERT_TRUE(control.waitFor("locked"));
    // The script's row is its own account; these two waits have the compositor confirm the lock
    // and a surface for each output before any input is sent.
    ASSERT_TRUE(control.waitFor("lock-surfaces 2"));
    // The prompt sits 360 wide from the middle down; the clock above it.
    EXPECT_TRUE(run.waitForPixel(640 - 170, 360 + 30, 0x313244, ExampleRun::levels))
        << std::hex << control.pixel(470, 390);
    EXPECT_GT(pixelsNear(control, {460, 240, 360, 60}, ExampleRun::textColour, 24), 100)
        << "the clock";
    control.run("pointer move 640 380");
    control.run("pointer click left");
    // BackSpace takes back the c, so a, b and d remain: five keys, three characters.
    for (const char* key : {"a", "b", "c", "BackSpace", "d"}) {
        control.run(std::string("key tap ") + key);
    }
    // Three dots: the third of them, and none after it, on both outputs.
    EXPECT_TRUE(run.waitForPixel(460 + 12 + 2 * 24 + 8, 360 + 20, ExampleRun::accentColour,
                                 ExampleRun::levels));
    // Dots are 24 apart: the third is read at 460 + 12 + 48 + 8 = 528, and a fourth would be at
    // 552, where the prompt's own colour must still show.
    EXPECT_TRUE(run.waitForPixel(460 + 12 + 3 * 24 + 8, 360 + 20, 0x313244, ExampleRun::levels));
    // The same 360 by 40 prompt on both outputs: its corner is at (640 - 180, 360) on the first
    // and (960 - 180, 540) on the second. Equal counts of accent pixels mean equal dots. It is
    // polled because the second output may show its frame later.
    EXPECT_TRUE(eventually([&] {
        return pixelsNear(control, {780, 540, 360, 40, "HEADLESS-2"}, ExampleRun::accentColour,
                          ExampleRun::levels) == pixelsNear(control, {460, 360, 360, 40},
                                                            ExampleRun::accentColour,
                                                            ExampleRun::levels);
    }));
    control.run("key tap Return");
    EXPECT_TRUE(control.waitFor("unlocked"));
    // The count logged must agree with the dots: three, not the four letters typed.
    run.finishWith({"[ info ] locked 2 outputs", "[ info ] unlocking after 3 characters"});
}

} // namespace

// The session's one pointer on two raw outputs: relative motion kept in the
// layout with leave samples to the other output, button capture and focus,
// and scrolling, injected through the stand-in seat.

#include "RawInputFixture.h"

#include "tools/raw-seat/SeatControl.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using RawPointerInputTest = TeskTest::RawInputFixture;

// The Linux code of the left button, which the session reports as button 0. The tests also use the
// code 6 above it, reported as button 5.
constexpr uint32_t leftButton = 272;

TEST_P(RawPointerInputTest, MotionLeavesTheOtherOutputThenMovesOnTheOneUnderThePointer) {
    // The pointer starts at (0, 0), so the first motion ends at (1900, 500) on A. The other
    // output's leave is delivered before the move.
    ASSERT_EQ(TeskRawSeat::motion("event0", 1900, 500).reached, 1);
    EXPECT_THAT(pumped(), ElementsAre("B: leave mouse usb-mouse:pointer:mouse",
                                      "A: move mouse usb-mouse:pointer:mouse @1900,500"));
    // (2000, 1100) lies below both; B's nearest point is nearer than A's.
    TeskRawSeat::motion("event0", 100, 600);
    // B begins at x = 1920, so 2000 becomes 80. Its bottom edge at 1024 is already outside, and y
    // is held at the largest float below it, 1023.99994.
    EXPECT_THAT(pumped(), ElementsAre("A: leave mouse usb-mouse:pointer:mouse",
                                      "B: move mouse usb-mouse:pointer:mouse @80,1023.99994"));
    b_->setPointerEvents(false);
    // Drops whatever the switch itself caused, so that the next check sees the motion alone.
    pumped();
    TeskRawSeat::motion("event0", -1000, 0);
    EXPECT_THAT(pumped(), ElementsAre("A: move mouse usb-mouse:pointer:mouse @1000,1023.99994"))
        << "an output with pointer events off gets no leave";
}

TEST_P(RawPointerInputTest, AHeldButtonCapturesMotionAndGivesFocus) {
    TeskRawSeat::motion("event0", 2000, 500);
    pumped();
    TeskRawSeat::button("event0", leftButton, true);
    EXPECT_THAT(pumped(), ElementsAre("B: focus in",
                                      "B: press mouse usb-mouse:pointer:mouse button=0 @80,500"));
    // The pointer is now at x = 1900, over A, but the held button keeps the motion on B, where
    // 1900 - 1920 gives -20.
    TeskRawSeat::motion("event0", -100, 0);
    EXPECT_THAT(pumped(), ElementsAre("A: leave mouse usb-mouse:pointer:mouse",
                                      "B: move mouse usb-mouse:pointer:mouse @-20,500"));
    // A second button goes down before the first comes up, so the capture never lacks a held
    // button.
    TeskRawSeat::button("event0", leftButton + 6, true);
    TeskRawSeat::button("event0", leftButton, false);
    // The motion would take y to 500 - 600 = -100; it is kept at the layout's top, 0.
    TeskRawSeat::motion("event0", 0, -600);
    EXPECT_THAT(pumped(),
                ElementsAre("B: press mouse usb-mouse:pointer:mouse button=5 @-20,500",
                            "B: release mouse usb-mouse:pointer:mouse button=0 @-20,500",
                            "A: leave mouse usb-mouse:pointer:mouse",
                            "B: move mouse usb-mouse:pointer:mouse @-20,0"))
        << "the capture lasts until the last button is released";
    // The last release ends the capture. The next motion, to 1901, goes to A, the output under the
    // pointer.
    TeskRawSeat::button("event0", leftButton + 6, false);
    TeskRawSeat::motion("event0", 1, 0);
    EXPECT_THAT(pumped(), ElementsAre("B: release mouse usb-mouse:pointer:mouse button=5 @-20,0",
                                      "B: leave mouse usb-mouse:pointer:mouse",
                                      "A: move mouse usb-mouse:pointer:mouse @1901,0"));
}

TEST_P(RawPointerInputTest, APressWhereNoOutputIsClearsTheFocus) {
    TeskRawSeat::button("event0", leftButton, true);
    TeskRawSeat::button("event0", leftButton, false);
    EXPECT_THAT(pumped(), ElementsAre("A: focus in",
                                      "A: press mouse usb-mouse:pointer:mouse button=0 @0,0",
                                      "A: release mouse usb-mouse:pointer:mouse button=0 @0,0"));
    // With false the outputs no longer count as ready, so the next press hits none. It is not
    // delivered, but A still learns that it lost the focus.
    record(*a_, "A", false);
    record(*b_, "B", false);
    TeskRawSeat::button("event0", leftButton, true);
    EXPECT_THAT(pumped(), ElementsAre("A: focus out"));
}

TEST_P(RawPointerInputTest, ScrollsGoToTheOutputUnderThePointer) {
    TeskRawSeat::motion("event0", 2000, 10);
    pumped();
    // A wheel notch is 120 units, so 30 is a quarter step. A finger scroll of zero on both axes
    // ends the gesture and arrives as a stop naming both, axes=3.
    TeskRawSeat::scroll("event0", TeskRawSeat::ScrollSource::Wheel, std::nullopt, 30);
    TeskRawSeat::scroll("event0", TeskRawSeat::ScrollSource::Finger, 0, 0);
    EXPECT_THAT(pumped(),
                ElementsAre("B: scroll mouse usb-mouse:pointer:mouse wheel 0,0.25 step axes=0 @80,10",
                            "B: stop mouse usb-mouse:pointer:mouse finger 0,0 pixel axes=3 @80,10"));
}

TEST_P(RawPointerInputTest, WithoutAReadyOutputThePointerMovesFreelyAndNothingIsDelivered) {
    record(*a_, "A", false);
    record(*b_, "B", false);
    pumped();
    // With no layout to keep it in, the pointer goes to (-500, 5000). Once A is ready, moving by
    // -4000 gives y = 1000, which shows that 5000 had been kept, and x is brought back to 0.
    TeskRawSeat::motion("event0", -500, 5000);
    TeskRawSeat::scroll("event0", TeskRawSeat::ScrollSource::Wheel, std::nullopt, 120);
    EXPECT_THAT(pumped(), IsEmpty());
    record(*a_, "A");
    pumped();
    TeskRawSeat::motion("event0", 0, -4000);
    EXPECT_THAT(pumped(), ElementsAre("A: move mouse usb-mouse:pointer:mouse @0,1000"));
}

// Runs each test above once for every display acquisition rule.
INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, RawPointerInputTest,
                         TeskTest::displayAcquisitionRules(), TeskTest::displayAcquisitionName);

} // namespace

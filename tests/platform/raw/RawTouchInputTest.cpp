// Touch contacts on two raw outputs: a contact's samples carry its slot and
// go to the output its device follows, frames reach every output, and
// cancellation by libinput and by turning pointer events off.

#include "RawInputFixture.h"

#include "tools/raw-seat/SeatControl.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using RawTouchInputTest = TeskTest::RawInputFixture;

// Touch positions are fractions of the output: 0.5, 0.5 becomes 960,540 and 0.25, 0.75 becomes
// 480,810, so the output is 1920 by 1080. The release carries no position of its own and repeats
// the last one.
TEST_P(RawTouchInputTest, AContactCarriesItsSlotAndEndsWhereItLastWas) {
    b_->setPointerEvents(false);
    pumped();
    ASSERT_EQ(TeskRawSeat::touchDown("event1", 3, 0.5, 0.5).reached, 1);
    TeskRawSeat::touchMotion("event1", 3, 0.25, 0.75);
    TeskRawSeat::touchFrame("event1");
    TeskRawSeat::touchUp("event1", 3);
    // Sent after the contact was lifted, so it must add no line.
    TeskRawSeat::touchMotion("event1", 3, 0.5, 0.5);
    EXPECT_THAT(pumped(), ElementsAre("A: focus in", "A: press 3 usb-touch:pointer:touch @960,540",
                                      "A: move 3 usb-touch:pointer:touch @480,810",
                                      "A: frame mouse usb-touch:pointer:touch",
                                      "B: frame mouse usb-touch:pointer:touch",
                                      "A: release 3 usb-touch:pointer:touch @480,810"))
        << "frames reach an output with pointer events off; an ended contact moves nowhere";
}

TEST_P(RawTouchInputTest, LibinputsCancelEndsEveryContactOfTheDevice) {
    TeskRawSeat::touchDown("event1", 0, 0.1, 0.1);
    TeskRawSeat::touchDown("event1", 1, 0.2, 0.2);
    // Names slot 0, but slot 1 ends as well: its motion below yields nothing, and the cancel line
    // has * in place of a slot.
    TeskRawSeat::touchCancel("event1", 0);
    TeskRawSeat::touchMotion("event1", 1, 0.3, 0.3);
    EXPECT_THAT(pumped(), ElementsAre("A: focus in", "A: press 0 usb-touch:pointer:touch @192,108",
                                      "A: press 1 usb-touch:pointer:touch @384,216",
                                      "A: cancel * usb-touch:pointer:touch device-canceled",
                                      "B: cancel * usb-touch:pointer:touch device-canceled"));
}

TEST_P(RawTouchInputTest, ATouchDownOnAMappedOutputThatIsNotReadyIsDroppedWithItsContact) {
    ASSERT_TRUE(session_->mapDevice(touchId, b_->metadata().id));
    record(*b_, "B", false);
    // Empties the record, so what follows shows the touch alone.
    pumped();
    TeskRawSeat::touchDown("event1", 0, 0.5, 0.5);
    EXPECT_THAT(pumped(), IsEmpty());
    // The output is ready again, yet the contact stays dead, because its press was never delivered
    // and a move or release without one would make no sense.
    record(*b_, "B");
    pumped();
    TeskRawSeat::touchMotion("event1", 0, 0.6, 0.6);
    TeskRawSeat::touchUp("event1", 0);
    EXPECT_THAT(pumped(), IsEmpty()) << "nothing went to A either";
}

TEST_P(RawTouchInputTest, TurningPointerEventsOffEndsTheOutputsContacts) {
    TeskRawSeat::touchDown("event1", 0, 0.5, 0.5);
    // Holds a mouse button over A as well, so the single cancel has to cover both the contact and
    // the mouse's capture.
    TeskRawSeat::button("event0", 272, true);
    pumped();
    a_->setPointerEvents(false);
    EXPECT_THAT(pumped(), ElementsAre("A: cancel * * pointer-disabled"));
    a_->setPointerEvents(true);
    TeskRawSeat::touchMotion("event1", 0, 0.6, 0.6);
    TeskRawSeat::touchUp("event1", 0);
    EXPECT_THAT(pumped(), IsEmpty()) << "the contact's later events are dropped";
    // From x 0, 2000 passes A's width of 1920 and lands at 80 on B. A capture still in force would
    // have kept the mouse on A.
    TeskRawSeat::motion("event0", 2000, 0);
    EXPECT_THAT(pumped(), ElementsAre("A: leave mouse usb-mouse:pointer:mouse",
                                      "B: move mouse usb-mouse:pointer:mouse @80,0"))
        << "the button's capture ended with the cancel";
}

INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, RawTouchInputTest,
                         TeskTest::displayAcquisitionRules(), TeskTest::displayAcquisitionName);

} // namespace

// The raw keyboard on two raw outputs: keys counted across keyboards, the
// VT-switch chords, repeat, composition, and how the focus moves, injected
// through the stand-in seat.

#include "KeyboardEnvironment.h"
#include "RawInputFixture.h"
#include "app/SteadyClock.h"
#include "tests/support/raw/PrivateDevices.h"
#include "tools/raw-seat/SeatControl.h"

#include <gmock/gmock.h>
#include <linux/input-event-codes.h>

#include <chrono>
#include <thread>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RawKeyboardInputTest : public TeskTest::RawInputFixture {
protected:
    RawKeyboardInputTest() {
        TeskTest::writeDeviceFile("input/event3", "name Second keyboard\ncapabilities keyboard\n"
                                                  "property ID_PATH=usb-keyboard-2\n"
                                                  "property ID_INPUT_KEYBOARD=1\n");
    }
    ~RawKeyboardInputTest() override { TeskTest::removeDeviceFile("input/event3"); }

    void SetUp() override {
        RawInputFixture::SetUp();
        ASSERT_TRUE(session_->focus(a_));
        ASSERT_THAT(pumped(), ElementsAre("A: focus in"));
        keyTimes_.clear();
    }

    static void type(const char* device, std::uint32_t code, bool pressed) {
        ASSERT_EQ(TeskRawSeat::key(device, code, pressed).reached, 1);
    }
    // Waits through the session's own wake-ups until the next repeat is due.
    void awaitRepeat() {
        const std::optional<double> due = state(*session_).keys.nextRepeat();
        ASSERT_TRUE(due);
        while (Vorel::steadyNowMs() < *due) {
            session_->wait(wake_, std::nullopt);
        }
    }

    // What pumped() gives, less the repeats on A of a key held there: a
    // loaded machine may take longer than the repeat delay between two steps.
    std::vector<std::string> pumpedWithoutRepeatsOnA() {
        std::vector<std::string> lines = pumped();
        std::erase_if(lines, [](const std::string& line) {
            return line.starts_with("A: repeat ") || line.starts_with("A: text-repeat ");
        });
        return lines;
    }

    // Gives the VT back to the session, as the tests that follow expect.
    void returnToFirstVt() {
        ASSERT_TRUE(TeskRawSeat::switchVt(1).ok);
        awaitRawEvent(*session_);
        pumped();
    }

    // Dead keys from the international layout, composed for a UTF-8 locale.
    TeskTest::KeyboardEnvironment keyboardEnvironment_{"us", "intl", "en_US.UTF-8"};
};

TEST_P(RawKeyboardInputTest, AKeyHeldOnTwoKeyboardsIsOnePressAndOneRelease) {
    type("event2", KEY_B, true);
    type("event3", KEY_B, true);
    type("event2", KEY_B, false);
    EXPECT_THAT(pumped(), ElementsAre("A: key 48 down", "A: text b"));
    type("event3", KEY_B, false);
    EXPECT_THAT(pumped(), ElementsAre("A: key 48 up"));
}

TEST_P(RawKeyboardInputTest, ControlAltFunctionKeySwitchesTheVtAndIsDeliveredToNobody) {
    type("event2", KEY_LEFTCTRL, true);
    type("event2", KEY_F2, true);
    type("event2", KEY_F2, false);
    EXPECT_THAT(pumped(), ElementsAre("A: key 29 down", "A: key 60 down", "A: key 60 up"))
        << "Control+F2 is an ordinary key";
    log_.fresh();
    type("event2", KEY_LEFTALT, true);
    type("event2", KEY_F2, true);
    EXPECT_THAT(pumped(), ElementsAre("A: key 56 down"));
    EXPECT_THAT(log_.fresh(), Contains("VT_ACTIVATE tty1 2 = 0"));

    // The kernel asks for the VT: the held keys but F2 are released on A.
    awaitRawEvent(*session_);
    EXPECT_THAT(pumped(), ElementsAre("A: key 29 up", "A: key 56 up", "A: focus out",
                                      "A: cancel * * output-suspended", "A: state off",
                                      "B: cancel * * output-suspended", "B: state off"));
    EXPECT_THAT(log_.fresh(), Contains("VT_RELDISP tty1 1 = 0"));
    EXPECT_FALSE(state(*session_).keys.nextRepeat());
    returnToFirstVt();
}

TEST_P(RawKeyboardInputTest, KeysHeldAtAVtReleaseAreReleasedAndNeverRepeat) {
    type("event2", KEY_B, true);
    type("event3", KEY_LEFTSHIFT, true);
    EXPECT_THAT(pumped(), ElementsAre("A: key 48 down", "A: text b", "A: key 42 down"));
    ASSERT_TRUE(TeskRawSeat::switchVt(3).ok);
    awaitRawEvent(*session_);
    EXPECT_THAT(pumpedWithoutRepeatsOnA(), ElementsAre("A: key 42 up", "A: key 48 up", "A: focus out",
                                      "A: cancel * * output-suspended", "A: state off",
                                      "B: cancel * * output-suspended", "B: state off"));
    EXPECT_FALSE(state(*session_).keys.nextRepeat());
    returnToFirstVt();
}

TEST_P(RawKeyboardInputTest, RepeatsAtTheFirstPumpFourHundredMillisecondsOnThenEveryForty) {
    type("event2", KEY_B, true);
    EXPECT_THAT(pumped(), ElementsAre("A: key 48 down", "A: text b"));
    for (int repeat = 0; repeat < 2; ++repeat) {
        awaitRepeat();
        EXPECT_THAT(pumped(), ElementsAre("A: repeat 48", "A: text-repeat b"));
    }
    ASSERT_EQ(keyTimes_.size(), 3u);
    EXPECT_GE(keyTimes_[1] - keyTimes_[0], 400u);
    EXPECT_GE(keyTimes_[2] - keyTimes_[1], 40u);

    // A pass far behind gives one repeat, and the next is due 40 ms after it.
    const double late = *state(*session_).keys.nextRepeat() + 200.0;
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(
        late - Vorel::steadyNowMs()));
    EXPECT_THAT(pumped(), ElementsAre("A: repeat 48", "A: text-repeat b"));
    const double next = *state(*session_).keys.nextRepeat();
    EXPECT_GE(next, late + 40.0);
    // No catch-up: a pass that ends before the next deadline gives nothing
    // (a pass delayed past it by a loaded machine proves nothing either way).
    const auto afterLatePass = pumped();
    if (Vorel::steadyNowMs() < next) {
        EXPECT_THAT(afterLatePass, IsEmpty());
    }
    type("event2", KEY_B, false);
    EXPECT_THAT(pumped(), ElementsAre("A: key 48 up"));
}

TEST_P(RawKeyboardInputTest, ADeadKeyThenALetterGivesTheComposedCharacterAndPlainRepeats) {
    type("event2", KEY_APOSTROPHE, true);
    type("event2", KEY_APOSTROPHE, false);
    type("event2", KEY_E, true);
    EXPECT_THAT(pumped(), ElementsAre("A: key 40 down", "A: key 40 up", "A: key 18 down",
                                      "A: text \xC3\xA9"));
    awaitRepeat();
    EXPECT_THAT(pumped(), ElementsAre("A: repeat 18", "A: text-repeat e"));
}

// The old output hears every held key released and no modifier left in
// effect; only modifiers follow the focus.
TEST_P(RawKeyboardInputTest, HeldKeysFollowTheFocusOnlyWhenTheyAreModifiers) {
    type("event2", KEY_B, true);
    pumped();
    ASSERT_TRUE(session_->focus(b_));
    type("event2", KEY_B, false);
    EXPECT_THAT(pumpedWithoutRepeatsOnA(), ElementsAre("A: key 48 up", "A: focus out", "B: focus in"))
        << "the new output never hears of the held letter";
    EXPECT_FALSE(state(*session_).keys.nextRepeat());
    ASSERT_TRUE(session_->focus(a_));
    ASSERT_TRUE(session_->focus(b_));
    EXPECT_THAT(pumped(), ElementsAre("B: focus out", "A: focus in", "A: focus out", "B: focus in"));

    type("event2", KEY_LEFTSHIFT, true);
    pumped();
    EXPECT_EQ(depressed_["B"], 1u);
    ASSERT_TRUE(session_->focus(a_));
    EXPECT_EQ(depressed_["B"], 0u) << "the old output still sees Shift";
    EXPECT_EQ(depressed_["A"], 1u);
    type("event2", KEY_C, true);
    type("event2", KEY_C, false);
    type("event2", KEY_LEFTSHIFT, false);
    EXPECT_THAT(pumped(), ElementsAre("B: key 42 up", "A: key 42 down", "B: focus out",
                                      "A: focus in", "A: key 46 down", "A: text C", "A: key 46 up",
                                      "A: key 42 up"));
}

TEST_P(RawKeyboardInputTest, AKeyboardUnpluggedWithAKeyHeldReleasesItThenCancels) {
    type("event3", KEY_B, true);
    EXPECT_THAT(pumped(), ElementsAre("A: key 48 down", "A: text b"));
    ASSERT_EQ(TeskRawSeat::removeDevice("event3").reached, 1);
    EXPECT_THAT(pumpedWithoutRepeatsOnA(),
                ElementsAre("A: key 48 up",
                            "A: cancel * usb-keyboard-2:keyboard:mouse device-removed",
                            "A: cancel * usb-keyboard-2:keyboard:touch device-removed",
                            "B: cancel * usb-keyboard-2:keyboard:mouse device-removed",
                            "B: cancel * usb-keyboard-2:keyboard:touch device-removed"));
}

TEST_P(RawKeyboardInputTest, FocusLeavesAnOutputThatTakesNoKeyboardOrIsDestroyed) {
    a_->setKeyboardInteractivity(0);
    EXPECT_FALSE(session_->focus(a_));
    type("event2", KEY_B, true);
    type("event2", KEY_B, false);
    EXPECT_THAT(pumped(), ElementsAre("A: focus out")) << "no output has the focus";

    ASSERT_TRUE(session_->focus(b_));
    a_->setKeyboardInteractivity(1);
    EXPECT_THAT(pumped(), ElementsAre("B: focus in")) << "interactivity takes no focus by itself";
    b_->beforeDestroy();
    b_.reset();
    EXPECT_THAT(pumped(), ElementsAre("B: cancel * * window-destroyed", "B: focus out",
                                      "A: focus in"));
}

INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, RawKeyboardInputTest,
                         TeskTest::displayAcquisitionRules(), TeskTest::displayAcquisitionName);

} // namespace

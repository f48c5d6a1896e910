// Key delivery, chords, repeat, composition and focus moves of the raw
// keyboard, against recording outputs.
#include "platform/raw/RawKeyRouter.h"

#include "KeyboardEnvironment.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Tesk::RawKeyRouter;

// An output that writes what its window is told into a shared log, as
// "<name> <event>"; redraws and modifier states are left out.
class RecordingTarget : public Tesk::RawKeyTarget {
public:
    // The callbacks hold the log by reference and, for the modifiers, this object by pointer. The
    // log must therefore outlive the target, and the target must stay where it was built, which
    // the shared pointers of the fixture ensure.
    RecordingTarget(std::string name, std::vector<std::string>& log) {
        const auto write = [name, &log](std::string line) { log.push_back(name + " " + line); };
        callbacks.key = [write](std::uint32_t key, std::uint32_t state, std::uint32_t) {
            write("key " + std::to_string(key) + (state != 0 ? " down" : " up"));
        };
        callbacks.keyRepeat = [write](std::uint32_t key, std::uint32_t time) {
            write("repeat " + std::to_string(key) + " at " + std::to_string(time));
        };
        callbacks.text = [write](const std::string& text) { write("text " + text); };
        callbacks.textRepeat = [write](const std::string& text) { write("text-repeat " + text); };
        callbacks.focus = [write](bool focused) { write(focused ? "focus in" : "focus out"); };
        callbacks.modifiers = [this](std::uint32_t depressed, std::uint32_t, std::uint32_t,
                                     std::uint32_t) { lastDepressed = depressed; };
    }
    const Tesk::OutputCallbacks& bundle() const override { return callbacks; }

    // Starts at a value that no test expects, so a later check for 0 proves that the output was
    // really told that no modifier is down.
    std::uint32_t lastDepressed = 0xFFFFFFFF;

private:
    Tesk::OutputCallbacks callbacks;
};

class RawKeyRouterTest : public ::testing::Test {
protected:
    // Each test starts with A focused and an empty log; the line about that first focus is
    // dropped.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(keys.create(error)) << error;
        router.moveFocus(first, 0.0);
        log.clear();
    }

    // The set holds the keys down on one keyboard, so passing a different set plays a second
    // keyboard.
    void press(std::set<std::uint32_t>& device, std::uint32_t code, double nowMs = 0.0) {
        router.key(device, code, true, 0, nowMs);
    }
    void release(std::set<std::uint32_t>& device, std::uint32_t code, double nowMs = 0.0) {
        router.key(device, code, false, 0, nowMs);
    }
    // Empties the log as it returns it, so each check sees only the lines since the one before.
    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    // The international layout makes the apostrophe a dead key, and the UTF-8 locale supplies the
    // table that composes it.
    TeskTest::KeyboardEnvironment environment{"us", "intl", "en_US.UTF-8"};
    std::vector<std::string> log;
    std::vector<int> vtSwitches;
    Tesk::RawKeyboard keys;
    // The router is built from the keyboard, which must be declared before it. The keymap itself
    // is made only in SetUp, before the first key arrives.
    RawKeyRouter router{keys, [this](int vt) { vtSwitches.push_back(vt); }};
    std::shared_ptr<RecordingTarget> first = std::make_shared<RecordingTarget>("A", log);
    std::shared_ptr<RecordingTarget> second = std::make_shared<RecordingTarget>("B", log);
    std::set<std::uint32_t> keyboard;
    std::set<std::uint32_t> otherKeyboard;
};

using Log = std::vector<std::string>;

// The second press and the first release change nothing for the output, because the key is already
// down before the one and still down after the other.
TEST_F(RawKeyRouterTest, AKeyHeldOnTwoKeyboardsIsPressedAndReleasedOnce) {
    press(keyboard, KEY_B);
    press(otherKeyboard, KEY_B);
    release(keyboard, KEY_B);
    release(otherKeyboard, KEY_B);
    EXPECT_EQ(takeLog(), (Log{"A key 48 down", "A text b", "A key 48 up"}));
}

TEST_F(RawKeyRouterTest, ControlAltFunctionKeySwitchesTheVtAndReachesNobody) {
    press(keyboard, KEY_LEFTCTRL);
    press(keyboard, KEY_LEFTALT);
    press(keyboard, KEY_F2);
    // The release of a key used for a chord is withheld like its press, or A would see a key come
    // up that never went down.
    release(keyboard, KEY_F2);
    release(keyboard, KEY_LEFTALT);
    // With Alt up, the same key is ordinary again and A gets both its press and its release.
    press(keyboard, KEY_F2);
    release(keyboard, KEY_F2);
    release(keyboard, KEY_LEFTCTRL);
    EXPECT_EQ(vtSwitches, std::vector<int>{2});
    EXPECT_EQ(takeLog(), (Log{"A key 29 down", "A key 56 down", "A key 56 up", "A key 60 down",
                              "A key 60 up", "A key 29 up"}));
}

TEST_F(RawKeyRouterTest, RepeatsComeAtTheFirstPumpDueAndTheDeadKeyOnlyComposesThePress) {
    press(keyboard, KEY_APOSTROPHE, 0.0);
    release(keyboard, KEY_APOSTROPHE, 0.0);
    press(keyboard, KEY_E, 1000.0);
    EXPECT_EQ(router.nextRepeat(), 1400.0);
    // The pass at 1400.5 repeats and sets the next deadline to 1440.5, so 1420 gives nothing and
    // 1441 repeats. The pass at 1700 gives one repeat despite the gap and moves the deadline to
    // 1740, which 1739 does not reach. The logged times have lost their fraction.
    for (const double pump : {1399.0, 1400.5, 1420.0, 1441.0, 1700.0, 1739.0}) {
        router.repeat(pump);
    }
    release(keyboard, KEY_E, 1750.0);
    // This is past the deadline of 1740, so only the release keeps another repeat from coming.
    router.repeat(1800.0);
    EXPECT_EQ(router.nextRepeat(), std::nullopt);
    EXPECT_EQ(takeLog(), (Log{"A key 40 down", "A key 40 up", "A key 18 down", "A text \xC3\xA9",
                              "A repeat 18 at 1400", "A text-repeat e", "A repeat 18 at 1441",
                              "A text-repeat e", "A repeat 18 at 1700", "A text-repeat e",
                              "A key 18 up"}));
}

// Moving the focus makes up a release for A, which will not hear the real one, and ends the repeat
// that was due at 400. The real release at 600 is then dropped, as B never saw the press, and the
// fresh press at 700 is delivered as usual.
TEST_F(RawKeyRouterTest, AHeldLetterIsReleasedOnTheOldOutputAndNeverReachesTheNewOne) {
    press(keyboard, KEY_B, 0.0);
    router.moveFocus(second, 100.0);
    router.repeat(500.0);
    release(keyboard, KEY_B, 600.0);
    press(keyboard, KEY_B, 700.0);
    EXPECT_EQ(takeLog(), (Log{"A key 48 down", "A text b", "A key 48 up", "A focus out",
                              "B focus in", "B key 48 down", "B text b"}));
}

// The modifier changes hands before the focus lines: up on A, down on B, then focus out and focus
// in. B can thus treat the next letter as shifted, which the capital in the text confirms.
TEST_F(RawKeyRouterTest, AHeldModifierFollowsTheFocus) {
    press(keyboard, KEY_LEFTSHIFT);
    router.moveFocus(second, 100.0);
    EXPECT_EQ(first->lastDepressed, 0u) << "the old output still sees Shift";
    EXPECT_NE(second->lastDepressed, 0u);
    press(keyboard, KEY_B);
    release(keyboard, KEY_LEFTSHIFT);
    EXPECT_EQ(second->lastDepressed, 0u);
    EXPECT_EQ(takeLog(), (Log{"A key 42 down", "A key 42 up", "B key 42 down", "A focus out",
                              "B focus in", "B key 48 down", "B text B", "B key 42 up"}));
}

TEST_F(RawKeyRouterTest, KeysWithoutAFocusReachNobodyAndStopTheRepeat) {
    press(keyboard, KEY_B, 0.0);
    router.moveFocus(nullptr, 10.0);
    release(keyboard, KEY_B, 20.0);
    press(keyboard, KEY_C, 30.0);
    // Late enough for a repeat of either key, B due at 400 or C at 430, so the silence shows that
    // neither is scheduled.
    router.repeat(1000.0);
    EXPECT_EQ(takeLog(), (Log{"A key 48 down", "A text b", "A key 48 up", "A focus out"}));
    router.moveFocus(first, 1000.0);
    // C went down while nobody had the focus, so A must not hear it come up.
    release(keyboard, KEY_C, 1010.0);
    EXPECT_EQ(takeLog(), (Log{"A focus in"}));
}

TEST_F(RawKeyRouterTest, GivingTheVtAwayReleasesHeldKeysTowardsTheFocusWithoutRepeats) {
    press(keyboard, KEY_LEFTCTRL);
    press(keyboard, KEY_LEFTALT);
    press(keyboard, KEY_F3);
    release(keyboard, KEY_LEFTALT);
    release(keyboard, KEY_LEFTCTRL);
    press(keyboard, KEY_LEFTSHIFT);
    press(keyboard, KEY_B, 10.0);
    // Shift and B are released on A in order of their codes, 42 before 48, and then A loses the
    // focus. F3 is still held too, but its press was withheld for the chord, so no release is sent
    // for it.
    router.releaseAll(20.0);
    EXPECT_EQ(first->lastDepressed, 0u);
    router.repeat(5000.0);
    // The devices forget their keys with the session.
    keyboard.clear();
    // The focus is gone, so this press leaves no line, and the mask of 0 shows that the earlier
    // Shift does not linger.
    press(keyboard, KEY_B, 6000.0);
    EXPECT_EQ(router.modifierMask(), 0u);
    EXPECT_EQ(vtSwitches, std::vector<int>{3});
    EXPECT_EQ(takeLog(), (Log{"A key 29 down", "A key 56 down", "A key 56 up", "A key 29 up",
                              "A key 42 down", "A key 48 down", "A text B", "A key 42 up",
                              "A key 48 up", "A focus out"}));
}

} // namespace

// Keys counted across keyboards, VT-switch chords and the repeat schedule.
#include "platform/raw/RawHeldKeys.h"
#include "platform/raw/RawKeyRepeat.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <optional>
#include <set>
#include <vector>

namespace {

using Tesk::RawHeldKeys;
using Tesk::RawKeyRepeat;


// A change counts only when it is the first press or the last release over all keyboards. Each
// device's own set filters out repeated presses and releases of keys it does not hold. The second
// release by `first` must therefore not use up the hold of `second`, whose own release, two steps
// later, is the one that counts.
TEST(RawHeldKeys, AKeyHeldOnTwoKeyboardsIsOnePressAndOneRelease) {
    RawHeldKeys keys;
    std::set<std::uint32_t> first;
    std::set<std::uint32_t> second;
    const struct {
        std::set<std::uint32_t>* device;
        std::uint32_t code;
        bool pressed;
        bool seen;
    } steps[] = {
        {&first, KEY_A, true, true},    {&first, KEY_A, true, false},  {&second, KEY_A, true, false},
        {&second, KEY_B, false, false}, {&first, KEY_A, false, false}, {&first, KEY_A, false, false},
        {&second, KEY_B, true, true},   {&second, KEY_A, false, true}, {&second, KEY_A, false, false},
    };
    // The steps build on each other, so their order matters; the streamed index tells which one
    // failed.
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(keys.change(*steps[i].device, steps[i].code, steps[i].pressed), steps[i].seen) << i;
    }
    EXPECT_EQ(keys.held(), std::vector<std::uint32_t>{KEY_B});
    EXPECT_EQ(second, std::set<std::uint32_t>{KEY_B});
    keys.clear();
    EXPECT_TRUE(keys.held().empty());
}

// The function keys are not one run of codes: 59 to 68 give 1 to 10, but 11 and 12 are 87 and 88.
// The rows for 58, 69, 86 and 89 test the neighbours of both runs. Control and Alt are both
// needed, and further modifiers do not prevent the switch.
TEST(RawHeldKeys, ControlAltFunctionKeysSwitchTheVt) {
    constexpr std::uint32_t shift = 1, control = 2, alt = 4, super = 8;
    const struct {
        std::uint32_t code;
        std::uint32_t modifiers;
        std::optional<int> vt;
    } cases[] = {
        {KEY_F1, control | alt, 1},      {KEY_F2, control | alt, 2},  {KEY_F10, control | alt, 10},
        {87, control | alt, 11},         {88, control | alt, 12}, {60, control | alt | shift | super, 2},
        {60, control, std::nullopt},     {60, alt, std::nullopt}, {58, control | alt, std::nullopt},
        {69, control | alt, std::nullopt}, {86, control | alt, std::nullopt},
        {89, control | alt, std::nullopt}, {KEY_A, control | alt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RawHeldKeys::vtSwitch(c.code, c.modifiers), c.vt) << c.code << " " << c.modifiers;
    }
}

// A deadline is met by a pass exactly on it, and the next one is counted from the pass, not from
// the missed deadline: a pass at 1445.5 leads to 1485.5, not 1480. This is why lateness never
// builds up a backlog.
TEST(RawKeyRepeat, RepeatsFourHundredMillisecondsAfterThePressThenEveryFortyWithoutCatchingUp) {
    RawKeyRepeat repeat;
    repeat.start(KEY_A, 1000.0);
    EXPECT_EQ(repeat.deadline(), 1400.0);
    const struct {
        double pump;
        std::optional<std::uint32_t> key;
        double deadline;
    } passes[] = {
        {1399.9, std::nullopt, 1400.0}, {1400.0, KEY_A, 1440.0}, {1439.0, std::nullopt, 1440.0},
        {1445.5, KEY_A, 1485.5},
        // A pass 200 ms late gives one repeat, not five.
        {1690.0, KEY_A, 1730.0},         {1700.0, std::nullopt, 1730.0},
    };
    for (const auto& pass : passes) {
        EXPECT_EQ(repeat.take(pass.pump), pass.key) << pass.pump;
        EXPECT_EQ(repeat.deadline(), pass.deadline) << pass.pump;
    }
}

// Only one key repeats at a time. Starting B at 100 replaces A and begins the full delay anew,
// until 500, and the release of A then leaves B's repeat alone because A is no longer the
// repeating key.
TEST(RawKeyRepeat, EndsWithItsKeyAndIsReplacedByTheNextRepeatingKey) {
    RawKeyRepeat repeat;
    repeat.start(KEY_A, 0.0);
    repeat.release(KEY_B);
    EXPECT_EQ(repeat.key(), KEY_A);
    repeat.start(KEY_B, 100.0);
    EXPECT_EQ(repeat.deadline(), 500.0);
    repeat.release(KEY_A);
    EXPECT_EQ(repeat.take(500.0), KEY_B);
    repeat.release(KEY_B);
    EXPECT_EQ(repeat.deadline(), std::nullopt);
    // Once ended, the schedule gives nothing however late the pass is.
    EXPECT_EQ(repeat.take(1e9), std::nullopt);
}

} // namespace

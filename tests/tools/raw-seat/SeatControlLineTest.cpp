// The control's line protocol: what it refuses and how it answers.

#include "tools/raw-seat/SeatControl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

struct Line {
    const char* name;
    const char* line;
    const char* reply; // the whole reply text
};

class SeatControlLineTest : public ::testing::TestWithParam<Line> {};

// Runs a line through execute and replyText directly, with no socket between. The whole text is
// compared, so the wording of an error is part of what the test fixes.
TEST_P(SeatControlLineTest, Answers) {
    EXPECT_EQ(TeskRawSeat::replyText(TeskRawSeat::execute(GetParam().line)), GetParam().reply);
}

// A well-formed command for a device that nothing has open is answered "ok 0" and not with an
// error; the error cases are about the line itself. Blanks around a command are ignored. Cards and
// devices go by bare name, so a full path is refused, and "inf" is refused although common number
// parsers accept it. Messages quote the offending word, and those about arguments begin with the
// command's name.
INSTANTIATE_TEST_SUITE_P(
    Lines, SeatControlLineTest,
    ::testing::Values(
        Line{"Ping", "  ping  ", "ok 0"},
        Line{"InputOfADeviceNoContextHasOpen", "key event9 30 press", "ok 0"},
        Line{"ScrollWithBothAxes", "scroll event9 finger horizontal=0 vertical=-2.5", "ok 0"},
        Line{"Empty", "", "error empty command"},
        Line{"Unknown", "jump event0", "error unknown command 'jump'"},
        Line{"TooFewWords", "key event0 30", "error key: wrong number of arguments"},
        Line{"TooManyWords", "touch-frame event0 1", "error touch-frame: wrong number of arguments"},
        Line{"DeviceName", "motion mouse 1 2", "error a device is named eventN, not 'mouse'"},
        Line{"CardName", "hotplug /dev/dri/card0", "error a card is named cardN, not '/dev/dri/card0'"},
        Line{"NotANumber", "motion event0 1 down", "error motion: 'down' is not a number"},
        Line{"NotFinite", "motion event0 1 inf", "error motion: 'inf' is not a number"},
        Line{"NegativeCode", "key event0 -1 press", "error key: '-1' is not a whole number"},
        Line{"KeyState", "key event0 30 down",
             "error key: a key or button is 'press' or 'release', not 'down'"},
        Line{"ScrollSource", "scroll event0 knob", "error scroll: a scroll source is wheel, finger or continuous, not 'knob'"},
        Line{"ScrollAxis", "scroll event0 wheel depth=3",
             "error scroll: a scroll axis is horizontal=V or vertical=V, not 'depth=3'"},
        Line{"VtBeyondTheLast", "vt-switch 13", "error no VT 13"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

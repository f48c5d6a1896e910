// A program that calls the console requests, libdrm, libudev and libinput
// as the raw session does runs unchanged under the preloaded stand-in,
// driven through the control socket; without the stand-in it fails
// cleanly at the console.

#include "tests/support/raw/PrivateDevices.h"
#include "tests/support/raw/RawSeatProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::Not;

// The program must report type 14 with index 1 as eDP-1 and mark the preferred mode with a star,
// so the expected connector line in the session test depends on this text.
constexpr const char* card =
    "connector id=71 type=14 index=1 state=connected size=344x194\n"
    "  drm-mode 1920x1080@60 preferred\n"
    "  drm-mode 1280x720@60\n";
// Connector 71 loses a mode and connector 75 is new. The test waits for the line of 75, whose type
// 11 with index 1 becomes HDMI-A-1.
constexpr const char* rewrittenCard =
    "connector id=71 type=14 index=1 state=connected size=344x194\n"
    "  drm-mode 1920x1080@60 preferred\n"
    "connector id=75 type=11 index=1 state=connected size=600x340\n"
    "  drm-mode 2560x1440@144\n";

// One exchange with the program. A null command sends nothing and waits for a further line of the
// previous step; a null line sends the command and waits for nothing.
struct Step {
    const char* command; // none: the line follows from the step before
    const char* line;    // what the program prints once the command's effect reached it
};

// Every event kind the raw session reads, in one program run.
constexpr Step inputSteps[] = {
    {"key event0 30 press", "key event0 30 press"},
    {"key event0 30 release", "key event0 30 release"},
    {"motion event1 1.5 -2", "motion event1 1.5 -2"},
    {"motion-absolute event1 0.5 0.25", "motion-absolute event1 960 270"},
    {"button event1 272 press", "button event1 272 press"},
    {"button event1 272 release", "button event1 272 release"},
    {"scroll event1 wheel vertical=120", "axis event1 source=1 vertical=15 discrete=1"},
    {nullptr, "scroll-wheel event1 horizontal=- vertical=120"},
    {"scroll event1 wheel horizontal=-30", "scroll-wheel event1 horizontal=-30 vertical=-"},
    {"scroll event1 finger horizontal=0 vertical=0", "scroll-finger event1 horizontal=0 vertical=0"},
    {"scroll event1 continuous vertical=-3.5", "scroll-continuous event1 horizontal=- vertical=-3.5"},
    {"touch-down event2 0 0.5 0.5", "touch-down event2 0 960 540"},
    {"touch-motion event2 0 0.25 0.5", "touch-motion event2 0 480 540"},
    {"touch-frame event2", "touch-frame event2"},
    {"touch-up event2 0", "touch-up event2 0"},
    {"touch-down event2 1 0 1", "touch-down event2 1 0 1080"},
    {"touch-cancel event2 1", "touch-cancel event2 1"},
    {"device-add event4", "added event4 /sys/devices/virtual/input/input4/event4:pointer pointer Mouse"},
    {"device-add event3", nullptr}, // cannot be opened: no line
    {"key event4 1 press", "key event4 1 press"},
    {"device-remove event4", "removed event4"},
};

class RawSeatCheckTest : public ::testing::Test {
protected:
    // The files must be in place before the program starts, because it scans them on its way to
    // "ready". The three devices cover the ways an identity is built: event0 has ID_PATH and the
    // keyboard property and ends in ":keyboard", event1 has ID_PATH alone and ends in ":pointer",
    // and event2 has no ID_PATH and is named by its syspath.
    void SetUp() override {
        TeskTest::writeDeviceFile("dri/card0", card);
        TeskTest::writeDeviceFile("input/event0", "name Keyboard\ncapabilities keyboard\n"
                                                  "property ID_PATH=platform-i8042-serio-0\n"
                                                  "property ID_INPUT_KEYBOARD=1\n");
        TeskTest::writeDeviceFile("input/event1", "name Touchpad\ncapabilities pointer\n"
                                                  "property ID_PATH=platform-i8042-serio-1\n");
        TeskTest::writeDeviceFile("input/event2", "name Touchscreen\ncapabilities touch\n"
                                                  "syspath /sys/devices/touch/event2\n");
    }

    // event3 and event4 are created halfway through the session test. Listing them here clears
    // them even when an assertion ends that test early, so the next one starts from the same
    // devices.
    void TearDown() override {
        for (const char* file : {"dri/card0", "input/event0", "input/event1", "input/event2",
                                 "input/event3", "input/event4"})
            TeskTest::removeDeviceFile(file);
    }
};

// Accepts a reply whose last line begins with "ok", whatever number follows. That shows the
// command was taken, not that the program has acted on it, so callers still wait for the program's
// own line. The ASSERT leaves this helper alone; the calling test goes on.
void expectOk(TeskTest::RawSeatProcess& check, const std::string& command) {
    const auto reply = check.command(command);
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply.back().rfind("ok", 0), 0u) << command << ": " << reply.back();
}

TEST_F(RawSeatCheckTest, RunsASessionUnderThePreloadedStandIn) {
    TeskTest::RawSeatProcess check(TESK_RAW_SEAT_CHECK_PROGRAM, {});
    ASSERT_TRUE(check.waitForLine("ready"));
    // Compared as a whole and in order, which is why "ready" is awaited first: the connector scan
    // comes before master, and master before the input devices.
    EXPECT_THAT(check.output(), ElementsAreArray({
        "vt /dev/tty1",
        "connector card0 71 eDP-1 connected 344x194mm modes=1920x1080@60*,1280x720@60",
        "master 0",
        "added event0 platform-i8042-serio-0:keyboard keyboard Keyboard",
        "added event1 platform-i8042-serio-1:pointer pointer Touchpad",
        "added event2 /sys/devices/touch/event2:pointer touch Touchscreen",
        "ready"}));

    // The program refuses the first release, so VT 1 stays active and the same switch has to be
    // requested again. Waiting for each answer keeps the two requests from overlapping.
    expectOk(check, "vt-switch 2");
    ASSERT_TRUE(check.waitForLine("release-refused 0"));
    expectOk(check, "vt-switch 2");
    ASSERT_TRUE(check.waitForLine("released 0"));
    // Master is taken away before the switch back, so the program's first drmSetMaster on return
    // meets EBUSY. It is freed only after "master-busy" has been seen; freed sooner, the first
    // attempt could succeed and the retry would go untested.
    expectOk(check, "master-hold card0");
    expectOk(check, "vt-switch 1");
    ASSERT_TRUE(check.waitForLine("master-busy"));
    expectOk(check, "master-free card0");
    ASSERT_TRUE(check.waitForLine("acquired"));

    // Created only once the session is back, so the resume reopens event0 to event2 and the later
    // opens of event4 and event3 in the log come from the device-add steps.
    TeskTest::writeDeviceFile("input/event4", "name Mouse\ncapabilities pointer\n");
    TeskTest::makeUnopenableDevice("input/event3");
    // Each expected line is awaited before the next command, which ties a failure to its step.
    // Absolute positions are sent as fractions and come back scaled to 1920x1080: 0.5 and 0.25
    // give 960 and 270. One wheel command of 120 yields two lines, hence the step without a
    // command.
    for (const auto& step : inputSteps) {
        if (step.command)
            expectOk(check, step.command);
        if (step.line) {
            ASSERT_TRUE(check.waitForLine(step.line)) << step.command;
        }
    }
    // The absence means something here because the steps after "device-add event3" have already
    // been answered, so a line about event3 would have had its chance to appear.
    EXPECT_THAT(check.output(), Not(Contains(::testing::HasSubstr("event3"))));

    // The file has to change before the hot-plug is announced, since the event carries no
    // connector data and the program reads the card again in response.
    TeskTest::writeDeviceFile("dri/card0", rewrittenCard);
    expectOk(check, "hotplug card0");
    ASSERT_TRUE(check.waitForLine("connector card0 75 HDMI-A-1 connected 600x340mm modes=2560x1440@144"));

    check.signal(SIGTERM);
    // Waiting for "restored" puts the restoring requests in the log before it is fetched. The
    // fetch must also precede finish(), as the running process answers it.
    ASSERT_TRUE(check.waitForLine("restored"));
    auto log = check.command("log");
    // The last line of a reply is its status, as expectOk relies on, and not a logged request.
    log.pop_back();
    // An exact match, so an additional, missing or reordered request fails. The end mirrors the
    // start: the VT goes back to automatic switching, then the keyboard mode from 4 to 3 and the
    // display mode from 1 to 0.
    EXPECT_THAT(log, ElementsAreArray({
        "VT_GETSTATE tty0 = 0", "VT_GETMODE tty1 = 0", "KDGETMODE tty1 = 0", "KDGKBMODE tty1 = 0",
        "VT_GETSTATE tty1 = 0", "VT_SETMODE tty1 process rel=10 acq=12 = 0", "KDSETMODE tty1 1 = 0",
        "KDSKBMODE tty1 4 = 0",
        // the scan's descriptor came with master, as the first opener's does
        "drmDropMaster card0 = 0", "drmSetMaster card0 = 0", "libinput seat seat0",
        "libinput open /dev/input/event0 = 0", "libinput open /dev/input/event1 = 0",
        "libinput open /dev/input/event2 = 0",
        // the first release refused, the second allowed
        "VT_RELDISP tty1 0 = 0", "libinput suspend", "libinput close /dev/input/event0",
        "libinput close /dev/input/event1", "libinput close /dev/input/event2",
        "drmDropMaster card0 = 0", "VT_RELDISP tty1 1 = 0",
        // back, while another client holds master, then once it let go
        "VT_RELDISP tty1 2 = 0", "drmSetMaster card0 = EBUSY", "drmSetMaster card0 = 0",
        "libinput resume", "libinput open /dev/input/event0 = 0", "libinput open /dev/input/event1 = 0",
        "libinput open /dev/input/event2 = 0", "libinput open /dev/input/event4 = 0",
        "libinput open /dev/input/event3 = EISDIR", "libinput close /dev/input/event4",
        "VT_SETMODE tty1 auto = 0", "KDSKBMODE tty1 3 = 0", "KDSETMODE tty1 0 = 0"}));
    EXPECT_EQ(check.finish(), 0);
}

TEST_F(RawSeatCheckTest, FailsAtTheConsoleWithoutTheStandIn) {
    TeskTest::RawSeatProcess check(TESK_RAW_SEAT_CHECK_PROGRAM, {}, false);
    EXPECT_EQ(check.finish(), 2);
    EXPECT_THAT(check.output(), ElementsAreArray({
        "vt-failed Raw mode needs access to an active Linux VT; use --raw-tty /dev/ttyN"}));
}

} // namespace

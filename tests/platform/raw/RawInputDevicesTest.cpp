// The session's input devices on the stand-in seat: the listing, mapping a
// device to a display, unplugging and re-plugging, a device that cannot be
// opened, and VT switches, which remove and re-add every device.

#include "RawInputFixture.h"

#include "tests/support/raw/PrivateDevices.h"
#include "tools/raw-seat/SeatControl.h"

#include <gmock/gmock.h>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using RawInputDevicesTest = TeskTest::RawInputFixture;

// "<id> <name> <display> <capabilities>" of every listed device.
std::vector<std::string> listing(const Tesk::RawSession& session) {
    std::vector<std::string> rows;
    for (const Tesk::RawInputDevice& device : session.devices()) {
        rows.push_back(device.id + " " + device.name + " [" + device.display + "] " +
                       std::to_string(device.capabilities));
    }
    return rows;
}

// The lines one mapDevice call brings: both windows are told to cancel the device's mouse and
// touch pointers, "*" standing for the pointer id, whether or not the device had touched them.
std::vector<std::string> remapped(const char* device) {
    const std::string mouse = std::string(device) + ":mouse input-remapped";
    const std::string touch = std::string(device) + ":touch input-remapped";
    return {"A: cancel * " + mouse, "A: cancel * " + touch, "B: cancel * " + mouse,
            "B: cancel * " + touch};
}

// Empty brackets mean no mapping. The trailing number is the capability value: 2 for the mouse, 4
// for the touchscreen, 1 for the keyboard.
TEST_P(RawInputDevicesTest, TheListingShowsEachDevicesIdNameMappingAndCapabilities) {
    EXPECT_THAT(listing(*session_),
                UnorderedElementsAre("usb-mouse:pointer Mouse [] 2", "usb-touch:pointer Touchscreen [] 4",
                                     "usb-keyboard:keyboard Keyboard [] 1"));
}

TEST_P(RawInputDevicesTest, OnlyPointerAndTouchDevicesMapToKnownDisplays) {
    const std::string a = a_->metadata().id;
    // Each row fails for its own reason: a keyboard cannot be mapped, the display is not
    // connected, the device is not known, and an empty display, which unmaps a real device, does
    // not make an empty device id valid.
    const struct {
        std::string device;
        std::string display;
    } refused[] = {
        {keyboardId, a},
        {touchId, "drm:00000000000000000000000000000000:HDMI-A-1"},
        {"usb-unknown:pointer", a},
        {"", ""},
    };
    for (const auto& entry : refused) {
        EXPECT_FALSE(session_->mapDevice(entry.device, entry.display)) << entry.device;
    }
    EXPECT_THAT(pumped(), IsEmpty()) << "a refusal cancels nothing";
    EXPECT_THAT(listing(*session_), Contains("usb-touch:pointer Touchscreen [] 4"));
}

TEST_P(RawInputDevicesTest, AMappedTouchscreenTouchesOnlyItsDisplay) {
    const std::string b = b_->metadata().id;
    ASSERT_TRUE(session_->mapDevice(touchId, b));
    EXPECT_THAT(pumped(), ::testing::ElementsAreArray(remapped(touchId)));
    TeskRawSeat::touchDown("event1", 0, 0.5, 0.5);
    TeskRawSeat::touchUp("event1", 0);
    // Touch positions are fractions of the target display: 0.5 of B's 1280x1024 is 640,512. The
    // first touch also brings B the focus, ahead of the press.
    EXPECT_THAT(pumped(), ElementsAre("B: focus in", "B: press 0 usb-touch:pointer:touch @640,512",
                                      "B: release 0 usb-touch:pointer:touch @640,512"));
    ASSERT_TRUE(session_->mapDevice(touchId, b));
    EXPECT_THAT(pumped(), ::testing::ElementsAreArray(remapped(touchId)))
        << "the same mapping again still cancels";
    EXPECT_THAT(listing(*session_), Contains("usb-touch:pointer Touchscreen [" + b + "] 4"));

    ASSERT_TRUE(session_->mapDevice(touchId, ""));
    // Discards the cancels of the unmapping, so the next check sees the touch alone.
    pumped();
    TeskRawSeat::touchDown("event1", 0, 0.5, 0.5);
    // The same fractions now scale to A's 1920x1080 and give 960,540. Focus leaves B before A
    // gains it, and both come before the press.
    EXPECT_THAT(pumped(), ElementsAre("B: focus out", "A: focus in",
                                      "A: press 0 usb-touch:pointer:touch @960,540"))
        << "unmapped, it follows the first ready output";
    EXPECT_THAT(listing(*session_), Contains("usb-touch:pointer Touchscreen [] 4"));
}

TEST_P(RawInputDevicesTest, ADeviceMappedToADisplayWithoutAWindowGoesNowhere) {
    // The fixture's third connector is connected, but only two outputs are prepared, so it is a
    // valid mapping target with no window to receive input.
    const std::string c = displayId("HDMI-A-3");
    ASSERT_TRUE(session_->mapDevice(touchId, c));
    ASSERT_TRUE(session_->mapDevice(mouseId, c));
    pumped();
    TeskRawSeat::touchDown("event1", 0, 0.5, 0.5);
    TeskRawSeat::motionAbsolute("event0", 0.5, 0.5);
    EXPECT_THAT(pumped(), IsEmpty());
    ASSERT_TRUE(session_->mapDevice(mouseId, ""));
    pumped();
    TeskRawSeat::motionAbsolute("event0", 0.25, 0.5);
    // The pointer counts as on B until this motion, so B hears the leave before A hears the move.
    // The position scales to A: 0.25 * 1920 = 480 and 0.5 * 1080 = 540.
    EXPECT_THAT(pumped(), ElementsAre("B: leave mouse usb-mouse:pointer:mouse",
                                      "A: move mouse usb-mouse:pointer:mouse @480,540"));
}

TEST_P(RawInputDevicesTest, UnpluggingCancelsEverywhereAndRepluggingKeepsTheMapping) {
    const std::string b = b_->metadata().id;
    ASSERT_TRUE(session_->mapDevice(touchId, b));
    // Never lifted, so the contact is still down when the device goes.
    TeskRawSeat::touchDown("event1", 0, 0.5, 0.5);
    pumped();
    ASSERT_EQ(TeskRawSeat::removeDevice("event1").reached, 1);
    // A is cancelled as well although the touch was on B alone; removal, like remapping, addresses
    // both windows and both pointer kinds.
    EXPECT_THAT(pumped(), ElementsAre("A: cancel * usb-touch:pointer:mouse device-removed",
                                      "A: cancel * usb-touch:pointer:touch device-removed",
                                      "B: cancel * usb-touch:pointer:mouse device-removed",
                                      "B: cancel * usb-touch:pointer:touch device-removed"));
    EXPECT_THAT(listing(*session_), UnorderedElementsAre("usb-mouse:pointer Mouse [] 2",
                                                         "usb-keyboard:keyboard Keyboard [] 1"));
    EXPECT_FALSE(session_->mapDevice(touchId, "")) << "an unplugged device cannot be mapped";
    ASSERT_EQ(TeskRawSeat::addDevice("event1").reached, 1);
    pumped();
    // The mapping is kept under the device id while the device is away, even though mapDevice
    // refuses that id in the meantime.
    EXPECT_THAT(listing(*session_), Contains("usb-touch:pointer Touchscreen [" + b + "] 4"));
    // Slot 0 has had no touch down since the re-plug, so its motion belongs to no contact and is
    // dropped.
    TeskRawSeat::touchMotion("event1", 0, 0.1, 0.1);
    EXPECT_THAT(pumped(), IsEmpty()) << "the old contact ended with its device";
}

INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, RawInputDevicesTest,
                         TeskTest::displayAcquisitionRules(), TeskTest::displayAcquisitionName);

} // namespace

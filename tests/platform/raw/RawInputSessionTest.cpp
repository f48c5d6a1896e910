// The input stack in the session's life: hot-plug events re-scanning the
// displays, VT switches suspending and resuming libinput, and a device that
// cannot be opened.

#include "RawInputFixture.h"

#include "tests/support/raw/PrivateDevices.h"
#include "tools/raw-seat/SeatControl.h"

#include <gmock/gmock.h>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

using RawInputSessionTest = TeskTest::RawInputFixture;

// A description of card0 that leaves out B's connector, so that the next scan no longer finds it.
constexpr const char* withoutB = R"(owner any
connector id=41 type=11 index=1 state=connected size=600x340
  drm-mode 1920x1080@60 preferred
  vulkan-mode 1920x1080@60000
)";

// The ids keep the order of the session's list, which the caller here does not rely on: it
// compares them unordered.
std::vector<std::string> deviceIds(const Tesk::RawSession& session) {
    std::vector<std::string> ids;
    for (const Tesk::RawInputDevice& device : session.devices()) {
        ids.push_back(device.id);
    }
    return ids;
}

TEST_P(RawInputSessionTest, EachHotplugEventRescansOnce) {
    int rescans = 0;
    session_->setDisplaysChanged([&] { ++rescans; });
    // The file is replaced before the event is sent, because the rescan that the event causes
    // reads the displays from it.
    TeskTest::writeDeviceFile("dri/card0", withoutB);
    ASSERT_EQ(TeskRawSeat::hotplug("card0").reached, 1);
    EXPECT_THAT(pumped(), ElementsAre("B: cancel * * output-suspended", "B: state off"));
    EXPECT_EQ(rescans, 1);
    // With B gone, a move of 3000 to the right is stopped at A's exclusive right edge, at the
    // largest float below 1920.
    TeskRawSeat::motion("event0", 3000, 0);
    EXPECT_THAT(pumped(), ElementsAre("A: move mouse usb-mouse:pointer:mouse @1919.99988,0"))
        << "the pointer stays on what is left of the layout";

    TeskTest::writeDeviceFile("dri/card0", displays);
    // Two events waiting for the same pass are not merged: they bring the count from 1 to 3. The
    // second scan finds nothing new, so B reports its return only once.
    TeskRawSeat::hotplug("card0");
    TeskRawSeat::hotplug("card0");
    EXPECT_THAT(pumped(), ElementsAre("B: resize 1280x1024", "B: state on", "A: focus in"));
    EXPECT_EQ(rescans, 3);
}

TEST_P(RawInputSessionTest, AVtSwitchRemovesAndReaddsTheDevicesWithTheirMappings) {
    const std::string b = b_->metadata().id;
    ASSERT_TRUE(session_->mapDevice(touchId, b));
    pumped();
    // Drops what was logged so far, so that the suspend line found below must come from this
    // switch.
    log_.fresh();
    ASSERT_TRUE(TeskRawSeat::switchVt(2).ok);
    pumped();
    ASSERT_FALSE(session_->active());
    EXPECT_THAT(log_.fresh(), Contains("libinput suspend"));
    // While suspended, the touch reaches no reader at all, so it cannot turn up later as a stale
    // press.
    EXPECT_EQ(TeskRawSeat::touchDown("event1", 0, 0.5, 0.5).reached, 0);

    ASSERT_TRUE(TeskRawSeat::switchVt(1).ok);
    pumped();
    ASSERT_TRUE(session_->active());
    EXPECT_THAT(log_.fresh(), Contains("libinput resume"));
    EXPECT_THAT(session_->devices(), Contains(::testing::Field(&Tesk::RawInputDevice::display, b)));
    // The middle of the touchscreen becomes the middle of B, 640 of 1280 and 512 of 1024, which
    // shows that the restored mapping is applied and not merely listed.
    TeskRawSeat::touchDown("event1", 0, 0.5, 0.5);
    EXPECT_THAT(pumped(), ElementsAre("A: focus out", "B: focus in",
                                      "B: press 0 usb-touch:pointer:touch @640,512"));
}

// The device is made in the constructor so that it is there before SetUp runs, and removed in the
// destructor, after the test has finished, so that later tests do not find it.
class RawInputUnopenableTest : public TeskTest::RawInputFixture {
protected:
    RawInputUnopenableTest() { TeskTest::makeUnopenableDevice("input/event3"); }
    ~RawInputUnopenableTest() override { TeskTest::removeDeviceFile("input/event3"); }
};

// One failed open must not cost the others: the three usable devices are still listed, and the log
// proves that the fourth was tried.
TEST_P(RawInputUnopenableTest, ADeviceThatCannotBeOpenedIsLeftOut) {
    EXPECT_THAT(deviceIds(*session_),
                UnorderedElementsAre(mouseId, touchId, keyboardId));
    EXPECT_THAT(log_.fresh(), Contains("libinput open /dev/input/event3 = EISDIR"));
}

INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, RawInputSessionTest,
                         TeskTest::displayAcquisitionRules(), TeskTest::displayAcquisitionName);

INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, RawInputUnopenableTest,
                         TeskTest::displayAcquisitionRules(), TeskTest::displayAcquisitionName);

} // namespace

// The fake input devices through libinput, with the stand-in linked in:
// devices opened through the caller's callbacks (one that cannot be opened
// left out), the descriptor readable while input waits for dispatch, and
// suspend and resume closing and reopening every device.

#include "tests/support/raw/PrivateDevices.h"
#include "tests/support/raw/ReadableNow.h"
#include "tools/raw-seat/SeatControl.h"

#include <fcntl.h>
#include <libinput.h>
#include <libudev.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Record of the callbacks, in call order. The fixture's instance is handed to libinput as user
// data and comes back as the data pointer below.
struct Callbacks {
    std::vector<std::string> calls;
};

// Returns a descriptor or a negative errno, as libinput expects of this callback. The attempt is
// recorded even when the open fails, which is how the tests see that an unopenable device was
// tried.
int openDevice(const char* path, int flags, void* data) {
    const int descriptor = open(path, flags);
    static_cast<Callbacks*>(data)->calls.push_back(std::string("open ") + path);
    return descriptor < 0 ? -errno : descriptor;
}

// Only the descriptor is passed in, so the record cannot say which device was closed; the tests
// count these entries.
void closeDevice(int descriptor, void* data) {
    static_cast<Callbacks*>(data)->calls.push_back("close");
    close(descriptor);
}

// Kept at namespace scope because libinput is given its address and it has to outlive each
// context.
const libinput_interface callbacks{openDevice, closeDevice};

class SeatInputTest : public ::testing::Test {
protected:
    // The files come before the seat is assigned, since that is when the devices present are
    // looked up. event1 cannot be opened and sits between two that can, so the tests also show
    // that a failure does not stop the scan.
    void SetUp() override {
        TeskTest::writeDeviceFile("input/event0", "name Keyboard\ncapabilities keyboard\n"
                                                  "property ID_PATH=platform-i8042\n"
                                                  "property ID_INPUT_KEYBOARD=1\n");
        TeskTest::makeUnopenableDevice("input/event1");
        TeskTest::writeDeviceFile("input/event2", "name Touchscreen\ncapabilities pointer touch\n"
                                                  "syspath /sys/devices/touch/event2\n");
        udevContext = udev_new();
        input = libinput_udev_create_context(&callbacks, &opened, udevContext);
        ASSERT_NE(input, nullptr);
        ASSERT_EQ(libinput_udev_assign_seat(input, "seat0"), 0);
    }

    // The context goes first, as releasing it may still call closeDevice and so needs the opened
    // record alive.
    void TearDown() override {
        libinput_unref(input);
        udev_unref(udevContext);
        for (const char* device : {"input/event0", "input/event1", "input/event2"})
            TeskTest::removeDeviceFile(device);
    }

    // "<kind> <sysname>" of every queued event, after a dispatch.
    std::vector<std::string> events() {
        // Events are queued by the dispatch, then taken until null comes back. Types other than
        // added and removed appear as their number. The name is copied into a string before the
        // event is destroyed, as the device is reached through the event.
        EXPECT_EQ(libinput_dispatch(input), 0);
        std::vector<std::string> kinds;
        while (libinput_event* event = libinput_get_event(input)) {
            const auto type = libinput_event_get_type(event);
            const std::string kind = type == LIBINPUT_EVENT_DEVICE_ADDED     ? "added"
                                     : type == LIBINPUT_EVENT_DEVICE_REMOVED ? "removed"
                                                                             : std::to_string(type);
            kinds.push_back(kind + " " + libinput_device_get_sysname(libinput_event_get_device(event)));
            libinput_event_destroy(event);
        }
        return kinds;
    }

    Callbacks opened;
    udev* udevContext = nullptr;
    libinput* input = nullptr;
};

TEST_F(SeatInputTest, OpensTheDevicesItCanThroughTheCallbacks) {
    // event1 shows up among the open calls but has no added event, and a key sent to it reaches
    // nobody.
    EXPECT_THAT(events(), ElementsAre("added event0", "added event2"));
    EXPECT_THAT(opened.calls, ElementsAre("open /dev/input/event0", "open /dev/input/event1",
                                          "open /dev/input/event2"));
    EXPECT_EQ(TeskRawSeat::key("event1", 30, true).reached, 0);
}

TEST_F(SeatInputTest, DescriptorIsReadableWhileInputWaitsForDispatch) {
    // Takes the added events from SetUp first; otherwise the descriptor would be readable from the
    // start.
    events();
    const int descriptor = libinput_get_fd(input);
    EXPECT_FALSE(TeskTest::readableNow(descriptor));
    EXPECT_EQ(TeskRawSeat::key("event0", 30, true).reached, 1);
    EXPECT_TRUE(TeskTest::readableNow(descriptor));
    // Dispatching is what clears the descriptor, not taking the event: it is already unreadable
    // here although the key event is still in the queue.
    ASSERT_EQ(libinput_dispatch(input), 0);
    EXPECT_FALSE(TeskTest::readableNow(descriptor));
    libinput_event* event = libinput_get_event(input);
    ASSERT_NE(event, nullptr);
    auto* key = libinput_event_get_keyboard_event(event);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(libinput_event_keyboard_get_key(key), 30u);
    EXPECT_EQ(libinput_event_keyboard_get_key_state(key), LIBINPUT_KEY_STATE_PRESSED);
    // Asking for the wrong kind of event gives null, so a keyboard event cannot be read as a
    // pointer event.
    EXPECT_EQ(libinput_event_get_pointer_event(event), nullptr);
    libinput_event_destroy(event);
    EXPECT_EQ(libinput_get_event(input), nullptr);
}

TEST_F(SeatInputTest, SuspendClosesEveryDeviceAndResumeReopensThem) {
    events();
    opened.calls.clear();
    libinput_suspend(input);
    // Two closes for three devices, because event1 was never open. Input sent while suspended
    // reaches nobody and is not kept for later: the next events are just the two removals.
    EXPECT_THAT(opened.calls, ElementsAre("close", "close"));
    EXPECT_THAT(TeskRawSeat::state().lines, Contains("libinput seat=seat0 suspended=1 devices="));
    EXPECT_EQ(TeskRawSeat::key("event0", 30, true).reached, 0);
    EXPECT_THAT(events(), ElementsAre("removed event0", "removed event2"));

    opened.calls.clear();
    ASSERT_EQ(libinput_resume(input), 0);
    EXPECT_THAT(events(), ElementsAre("added event0", "added event2"));
    // Three calls for two added events: the resume tries event1 again and fails again.
    EXPECT_EQ(opened.calls.size(), 3u);
    EXPECT_THAT(TeskRawSeat::state().lines, Contains("libinput seat=seat0 suspended=0 devices=event0,event2"));
}

TEST_F(SeatInputTest, DevicesComeAndGoAtTheNextDispatch) {
    events();
    // The file has to exist before the device is announced, so that it can be opened. TearDown
    // does not know event3, hence the removal at the end of the test.
    TeskTest::writeDeviceFile("input/event3", "name Mouse\ncapabilities pointer\n");
    EXPECT_EQ(TeskRawSeat::addDevice("event3").reached, 1);
    EXPECT_EQ(TeskRawSeat::button("event3", 272, true).reached, 1);
    EXPECT_EQ(TeskRawSeat::removeDevice("event0").reached, 1);
    // The button was sent before the new device had been dispatched and still arrives, after its
    // added event. The changes come out in the order they were made.
    EXPECT_THAT(events(), ElementsAre("added event3", std::to_string(LIBINPUT_EVENT_POINTER_BUTTON) + " event3",
                                      "removed event0"));
    TeskTest::removeDeviceFile("input/event3");
}

} // namespace

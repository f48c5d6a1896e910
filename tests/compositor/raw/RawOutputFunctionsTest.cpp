/*
 * Calls the C functions that act on a raw session and checks both their return values and the
 * state the fake session is left in. Several tests first make the call with no raw window, to see
 * it refused, and then create one, because a session comes into being with its first window. Focus
 * changes are read back as text lines from the callback recorder, layout changes through the
 * window info, and device bindings by listing the devices again.
 */
#include "RawWindowFixture.h"

#include "tests/compositor/support/CallbackRecorder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace TeskTest {
namespace {

using Lines = std::vector<std::string>;

// Callers across the C boundary read this record by offset, so its layout is fixed: 512 bytes of
// id, 256 of name, 128 of display and 4 of capabilities make 900. A resized or moved field stops
// the build here.
static_assert(sizeof(TeskInputDeviceInfo) == 900);
static_assert(offsetof(TeskInputDeviceInfo, deviceId) == 0);
static_assert(offsetof(TeskInputDeviceInfo, name) == 512);
static_assert(offsetof(TeskInputDeviceInfo, display) == 768);
static_assert(offsetof(TeskInputDeviceInfo, capabilities) == 896);

// The C functions that reach the raw session: focus, layout position,
// display listing and input devices.
class RawOutputFunctionsTest : public RawWindowFixture {
protected:
    RawOutputFunctionsTest() { recorder_.registerAll(); }
    // Runs before recorder_ is destroyed and before the base destructor cleans up the compositor,
    // so nothing in that cleanup can call into a dead recorder.
    ~RawOutputFunctionsTest() override { tesk_set_compositor_callbacks(nullptr); }

    CallbackRecorder recorder_;
};

TEST_F(RawOutputFunctionsTest, FocusGoesOnlyToReadyRawOutputsThatTakeTheKeyboard) {
    EXPECT_FALSE(tesk_focus_window(1)) << "no raw session";
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    ASSERT_EQ(createRawWindow("FAKE-2"), 2u);
    // Drops the lines that creating the two windows produced, so the next comparison sees the
    // focus change alone.
    recorder_.take();
    EXPECT_TRUE(tesk_focus_window(2));
    // The old holder is told it lost the keyboard before the new one is told it has it.
    EXPECT_EQ(recorder_.take(), (Lines{"focus 1 0", "focus 2 1"}));
    EXPECT_TRUE(tesk_focus_window(2)) << "already focused";
    EXPECT_TRUE(recorder_.take().empty());
    EXPECT_FALSE(tesk_focus_window(99));

    // Interactivity 0 takes the keyboard from the focused window at once. Window 1 hears nothing:
    // focus is not handed on to it.
    ASSERT_TRUE(tesk_set_keyboard_interactivity(2, 0));
    EXPECT_EQ(recorder_.take(), (Lines{"focus 2 0"}));
    EXPECT_FALSE(tesk_focus_window(2)) << "takes no keyboard";
    ASSERT_TRUE(session().unplug("FAKE-1"));
    EXPECT_FALSE(tesk_focus_window(1)) << "its display is gone";
    EXPECT_EQ(session().focused(), nullptr);
}

TEST_F(RawOutputFunctionsTest, AnOutputMovesInTheLayoutAndTheWindowInfoFollows) {
    EXPECT_FALSE(tesk_set_output_position(1, 5, 5)) << "no raw session";
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    EXPECT_TRUE(tesk_set_output_position(1, 640, -20));
    // The position shows up in the window's own coordinates and in those of its output, and a
    // negative coordinate is kept as it is.
    TeskWindowInfo info{};
    ASSERT_TRUE(tesk_get_window_info(1, &info));
    EXPECT_EQ(info.x, 640);
    EXPECT_EQ(info.y, -20);
    EXPECT_EQ(info.outputLogicalX, 640);
    EXPECT_EQ(info.onscreenY, -20);
    EXPECT_STREQ(info.role, "raw");
    EXPECT_FALSE(tesk_set_output_position(99, 0, 0));
}

TEST_F(RawOutputFunctionsTest, RawDisplaysAreListedWithoutStartingASession) {
    // With no buffer the call just returns the number of displays, so a caller can size its array
    // first.
    EXPECT_EQ(tesk_list_displays_for_backend(1, nullptr, 0), 3);
    TeskDisplayInfo records[3];
    // A non-zero fill shows which records were written: an untouched int still reads 0x5A5A5A5A,
    // and the empty make has to be a terminator that was really stored.
    std::memset(records, 0x5A, sizeof records);
    // The result is the total of 3, not the 2 records that fit, so a caller can tell that its list
    // was cut short.
    ASSERT_EQ(tesk_list_displays_for_backend(1, records, 2), 3);
    const TeskDisplayInfo& first = records[0];
    EXPECT_STREQ(first.display, "card0-FAKE-1");
    EXPECT_STREQ(first.name, "FAKE-1");
    EXPECT_STREQ(first.make, "");
    EXPECT_EQ(first.width, 320);
    EXPECT_EQ(first.logical_width, 320);
    EXPECT_EQ(first.height, 240);
    EXPECT_EQ(first.logical_height, 240);
    EXPECT_EQ(first.refresh_rate, 60000);
    EXPECT_EQ(first.scale_factor, 1);
    EXPECT_EQ(first.logical_x, 0);
    EXPECT_STREQ(records[1].name, "FAKE-2");
    EXPECT_EQ(records[2].width, 0x5A5A5A5A) << "no room: untouched";
    // Listing needed a session to ask, but none is left behind once the call returns.
    EXPECT_EQ(compositor_.rawSession.lock(), nullptr);

    // Backend 0 gives the same count as the plain listing function; numbers other than 0 and 1 are
    // refused with -1.
    EXPECT_EQ(tesk_list_displays_for_backend(0, nullptr, 0), tesk_list_displays(nullptr, 0));
    EXPECT_EQ(tesk_list_displays_for_backend(2, records, 3), -1);
    EXPECT_EQ(tesk_list_displays_for_backend(-1, records, 3), -1);
    compositor_.rawSessionFactory = nullptr;
    EXPECT_EQ(tesk_list_displays_for_backend(1, records, 3), -1) << "discovery fails";
}

TEST_F(RawOutputFunctionsTest, InputDevicesAreListedWhileARawSessionLives) {
    EXPECT_EQ(tesk_list_input_devices(nullptr, 0), -1);
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    // Each text is longer than its field, so it must be cut to leave room for the terminator: 600
    // characters become 511, 300 become 255 and 200 become 127.
    session().inputDevices.push_back({std::string(600, 'i'), std::string(300, 'n'),
                                      std::string(200, 'd'), Tesk::RawInputDevice::touch});
    TeskInputDeviceInfo devices[3];
    ASSERT_EQ(tesk_list_input_devices(devices, 3), 3);
    EXPECT_STREQ(devices[0].deviceId, "event0");
    EXPECT_STREQ(devices[0].name, "Fake Keyboard");
    EXPECT_STREQ(devices[0].display, "");
    EXPECT_EQ(devices[0].capabilities, 1u);
    EXPECT_STREQ(devices[1].display, "card0-FAKE-2");
    EXPECT_EQ(devices[1].capabilities, 6u);
    EXPECT_EQ(std::strlen(devices[2].deviceId), 511u);
    EXPECT_EQ(std::strlen(devices[2].name), 255u);
    EXPECT_EQ(std::strlen(devices[2].display), 127u);

    // Clears what the previous listing wrote; otherwise the old second record would pass for one
    // written by this call.
    std::memset(devices, 0, sizeof devices);
    EXPECT_EQ(tesk_list_input_devices(devices, 1), 3);
    EXPECT_STREQ(devices[1].deviceId, "") << "no room: untouched";
}

// Binding devices to displays: only pointer and touch devices, only to
// displays the session has, and a NULL display unbinds.
struct MappingCase {
    const char* name;
    const char* device;
    const char* display;
    bool accepted;
    const char* boundAfter; // event1's display afterwards
};

TEST_F(RawOutputFunctionsTest, PointerAndTouchDevicesAreBoundToKnownDisplays) {
    EXPECT_FALSE(tesk_set_input_device_output("event1", "card0-FAKE-1")) << "no raw session";
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    // The rows run in order on one session, so each starts from the binding the row before left.
    // The refused ones must leave the initial FAKE-2 in place. BROKEN can be bound although it
    // makes no surface: being offered by the session is enough.
    const MappingCase cases[] = {
        {"no device", nullptr, "card0-FAKE-1", false, "card0-FAKE-2"},
        {"unknown device", "event9", "card0-FAKE-1", false, "card0-FAKE-2"},
        {"keyboard", "event0", "card0-FAKE-1", false, "card0-FAKE-2"},
        {"unknown display", "event1", "card0-NONE", false, "card0-FAKE-2"},
        {"bound", "event1", "card0-FAKE-1", true, "card0-FAKE-1"},
        {"unbound", "event1", nullptr, true, ""},
        {"bound again", "event1", "card0-BROKEN", true, "card0-BROKEN"},
        {"unbound by empty text", "event1", "", true, ""},
    };
    for (const MappingCase& mapping : cases) {
        SCOPED_TRACE(mapping.name);
        EXPECT_EQ(tesk_set_input_device_output(mapping.device, mapping.display), mapping.accepted);
        // Two records hold the whole list here, event0 and then event1, so index 1 is the device
        // whose binding is checked.
        TeskInputDeviceInfo devices[2];
        ASSERT_EQ(tesk_list_input_devices(devices, 2), 2);
        EXPECT_STREQ(devices[1].display, mapping.boundAfter);
    }
}

} // namespace
} // namespace TeskTest

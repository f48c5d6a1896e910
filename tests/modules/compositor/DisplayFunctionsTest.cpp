/*
 * Checks the script functions for displays, output positions and input devices, along with the
 * conversion of their native records into script objects. Bad arguments are expected to throw from
 * the call itself, which describe() shows, while requests that fail later reject their promise,
 * which settle() shows. The record tests skip the script functions: they fill a native struct,
 * convert it, store it in the global converted and compare its JSON text.
 */
#include "CompositorScriptFixture.h"
#include "modules/compositor/DisplayRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace {

using Case = std::pair<const char*, const char*>;

class DisplayFunctionsTest : public TeskTest::CompositorScriptFixture {
protected:
    // JSON of the script object the record becomes.
    std::string displayJson(const TeskDisplayInfo& info) {
        // Each call overwrites the same global, so the JSON below belongs to the record just
        // converted.
        runtime.context().global().setProperty("converted", Module::displayToJs(context(), info));
        // JSON.stringify writes members in the order the object holds them and drops undefined
        // ones, so the expected texts fix the order as well as the presence of each member.
        return eval("JSON.stringify(converted)");
    }
};

TEST_F(DisplayFunctionsTest, BadBackendsAndPositionsAreThrownAtOnce) {
    // The coordinates lie just outside what is allowed: 2147483648 is one above the int32 maximum
    // and -2147483649 one below the minimum. Fractions, NaN, Infinity and a missing coordinate
    // give the same error, whereas a null position already throws when its x is read. Backend
    // names are case-sensitive, so 'DRM' is unknown although 'drm' is accepted in the next test.
    const Case cases[] = {
        {"C.listDisplays()", "throws TypeError: Expected at least 1 arguments but received 0"},
        {"C.listDisplays({backend: 'raw'})", "throws RangeError: Unknown output backend"},
        {"C.listDisplays({backend: 'DRM'})", "throws RangeError: Unknown output backend"},
        {"C.listDisplays({backend: {toString() { throw new Error('b'); }}})", "throws Error: b"},
        {"C.setOutputPosition(1)",
         "throws TypeError: Expected at least 2 arguments but received 1"},
        {"C.setOutputPosition(1, {x: 1.5, y: 0})",
         "throws RangeError: Output position must contain int32 coordinates"},
        {"C.setOutputPosition(1, {x: Infinity, y: 0})",
         "throws RangeError: Output position must contain int32 coordinates"},
        {"C.setOutputPosition(1, {x: NaN, y: 0})",
         "throws RangeError: Output position must contain int32 coordinates"},
        {"C.setOutputPosition(1, {x: 2147483648, y: 0})",
         "throws RangeError: Output position must contain int32 coordinates"},
        {"C.setOutputPosition(1, {x: 0, y: -2147483649})",
         "throws RangeError: Output position must contain int32 coordinates"},
        {"C.setOutputPosition(1, {y: 0})",
         "throws RangeError: Output position must contain int32 coordinates"},
        {"C.setOutputPosition(1, null)", "throws TypeError: cannot read property 'x' of null"},
        {"C.setInputDeviceOutput('event1')",
         "throws TypeError: Expected at least 2 arguments but received 1"},
    };
    for (const auto& [call, expected] : cases) {
        EXPECT_EQ(describe(call), expected) << call;
    }
}

// Without a raw session nothing can be placed, listed or bound; positions
// at the edges of the range pass the script's own check.
TEST_F(DisplayFunctionsTest, WithoutARawSessionEveryCallRejectsWithItsOwnText) {
    // The int32 minimum, a negative zero and the numeric string '1920' get past the argument
    // check, so the rejection comes from the placing itself. An empty output text is likewise no
    // argument error.
    const Case cases[] = {
        {"C.setOutputPosition(1, {x: -2147483648, y: -0})",
         "rejected:Invalid or overlapping raw output position"},
        {"C.setOutputPosition(1, {x: '1920', y: 0})",
         "rejected:Invalid or overlapping raw output position"},
        {"C.listInputDevices(1)", "rejected:Raw input session is unavailable"},
        {"C.setInputDeviceOutput('event1', '')", "rejected:Unknown raw input device or output"},
        {"C.listDisplays({backend: 'drm'})", "rejected:Failed to list displays"},
    };
    for (const auto& [call, expected] : cases) {
        EXPECT_EQ(settle(call), expected) << call;
    }
    // With a compositor and window 3 present the answers stay the same, so the rejections do not
    // merely come from a missing compositor or window.
    installCompositor();
    addWindow(3);
    EXPECT_EQ(settle("C.setOutputPosition(3, {x: 1920, y: 0})"),
              "rejected:Invalid or overlapping raw output position");
    EXPECT_EQ(settle("C.listInputDevices()"), "rejected:Raw input session is unavailable");
}

TEST_F(DisplayFunctionsTest, DisplaysShowOnlyWhatTheirRecordsSay) {
    // Starts from a zeroed record with only the two names set, so each case states just the
    // members it is about.
    const auto record = [](const std::function<void(TeskDisplayInfo&)>& fill) {
        // The empty braces zero every member, which leaves each text empty and each number 0 until
        // it is filled.
        TeskDisplayInfo info{};
        std::strcpy(info.display, "wayland-1");
        std::strcpy(info.name, "DP-1");
        fill(info);
        return info;
    };
    // Members that say nothing are left out: zeros, empty texts, a scale factor of 1 and a
    // physical height of -1. The logical position is shown as a pair, so logical_x 1920 brings
    // logical_y "0" with it, while a record with both at 0 shows neither. Numbers appear as
    // strings.
    const std::pair<TeskDisplayInfo, const char*> cases[] = {
        {record([](TeskDisplayInfo&) {}), R"({"display":"wayland-1","name":"DP-1"})"},
        {record([](TeskDisplayInfo& info) {
             std::strcpy(info.make, "Maker");
             info.width = 1920;
             info.height = 1080;
             info.refresh_rate = 60000;
             info.scale_factor = 1;
             info.logical_x = 1920;
         }),
         R"({"display":"wayland-1","name":"DP-1","make":"Maker","width":"1920","height":"1080",)"
         R"("refresh_rate":"60000","logical_x":"1920","logical_y":"0"})"},
        {record([](TeskDisplayInfo& info) {
             std::strcpy(info.model, "M");
             info.physical_width_mm = 600;
             info.physical_height_mm = -1;
             info.subpixel_layout = 1;
             info.transform = 3;
             info.mode_flags = 3;
             info.scale_factor = 2;
             info.logical_width = 960;
             info.logical_height = 540;
             info.logical_x = -1280;
         }),
         R"({"display":"wayland-1","name":"DP-1","model":"M","physical_width_mm":"600",)"
         R"("subpixel_layout":"1","transform":"3","mode_flags":"3","scale_factor":"2",)"
         R"("logical_width":"960","logical_height":"540","logical_x":"-1280","logical_y":"0"})"},
    };
    // The records were finished when the table was built, so each pass only converts one and
    // compares its text.
    for (const auto& [info, expected] : cases) {
        EXPECT_EQ(displayJson(info), expected);
    }
}

TEST_F(DisplayFunctionsTest, InputDevicesGiveTheirIdsAndCapabilities) {
    TeskInputDeviceInfo info{};
    std::strcpy(info.deviceId, "event1");
    std::strcpy(info.name, "Touchpad");
    std::strcpy(info.display, "card0-FAKE-2");
    // Unlike the numbers of a display, this one stays a number in the JSON: 6, not "6".
    info.capabilities = 6;
    runtime.context().global().setProperty("converted", Module::inputDeviceToJs(context(), info));
    EXPECT_EQ(
        eval("JSON.stringify(converted)"),
        R"({"deviceId":"event1","name":"Touchpad","display":"card0-FAKE-2","capabilities":6})");
}

} // namespace

/*
 * Checks the objects and arrays that window queries and UI scaling resolve with. resolvedJson()
 * turns the value into JSON inside the script before it is recorded, so the order of the fields
 * and the absence of optional ones are part of each comparison. Windows are added straight to the
 * compositor that the constructor installs, and a rejection is read back the same way as a result.
 */
#include "CompositorScriptFixture.h"
#include "compositor/tesk_compositor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

class WindowInformationTest : public TeskTest::CompositorScriptFixture {
protected:
    WindowInformationTest() { installCompositor(); }

    // JSON of what the call resolves with, or how it rejected.
    std::string resolvedJson(const std::string& call) {
        // The then() has no rejection handler, so a rejected call skips the JSON step and is
        // recorded with its own text.
        eval("track('json', " + call + ".then((value) => JSON.stringify(value)));");
        runUntilIdle();
        return outcome("json");
    }
};

// Every field in its order; anchor and edge only when the record has them.
TEST_F(WindowInformationTest, WindowInfoGivesTheRecordsFieldsInOrder) {
    Vorel::Window& window = addWindow(3, 1280, 40);
    window.bufferScale = 2;
    // 1.25 has an exact binary form, so the float prints as 1.25 in the JSON without stray digits.
    window.fractionalScale = 1.25f;
    EXPECT_EQ(resolvedJson("C.getWindowInfo(3)"),
              "resolved:{\"exists\":true,\"id\":3,\"width\":1280,\"height\":40,"
              "\"bufferScale\":2,\"fractionalScale\":1.25,\"x\":0,\"y\":0,"
              "\"outputLogicalX\":0,\"outputLogicalY\":0,\"role\":\"\","
              "\"exclusiveTop\":0,\"exclusiveRight\":0,\"exclusiveBottom\":0,"
              "\"exclusiveLeft\":0,\"onscreenX\":0,\"onscreenY\":0}");
    EXPECT_EQ(settle("C.getWindowInfo(4)"), "rejected:Window does not exist");
}

TEST_F(WindowInformationTest, ListWindowsGivesEveryLiveWindowOnce) {
    EXPECT_EQ(resolvedJson("C.listWindows()"), "resolved:[]");
    for (const uint32_t id : {1u, 3u, 7u}) {
        addWindow(id);
    }
    // The ids are sorted in the script so that the test does not depend on the order of the list.
    // The default sort compares text, which matches number order here because the ids have one
    // digit.
    EXPECT_EQ(settle("C.listWindows().then((ids) => ids.sort().join())"), "resolved:1,3,7");
}

// Options are read when truthy; null and undefined read as {}.
TEST_F(WindowInformationTest, UiScalingReadsItsOptionsAndAnswersWithTheCanvas) {
    addWindow(3, 3840, 2160);
    // With matchWidth the scale is 3840 / 960 = 4 and the height 2160 / 4 = 540. With matchHeight
    // the scale is 2160 / 4320 = 0.5 and the width 3840 / 0.5 = 7680. A reference of 0 counts as
    // not given, so expand falls back to 1920 by 1080 and scale 2. An empty mode also counts as
    // not given, but -5 and the mode 3 are truthy, so they are read and refused.
    const std::pair<const char*, const char*> cases[] = {
        {"{}", "resolved:{\"width\":3840,\"height\":2160,\"scale\":1}"},
        {"null", "resolved:{\"width\":3840,\"height\":2160,\"scale\":1}"},
        {"undefined", "resolved:{\"width\":3840,\"height\":2160,\"scale\":1}"},
        {"5", "resolved:{\"width\":3840,\"height\":2160,\"scale\":1}"},
        {"{referenceWidth: 1920, referenceHeight: 1080, mode: 'expand'}",
         "resolved:{\"width\":1920,\"height\":1080,\"scale\":2}"},
        {"{referenceWidth: 0, referenceHeight: 0, mode: 'expand'}",
         "resolved:{\"width\":1920,\"height\":1080,\"scale\":2}"},
        {"{referenceWidth: '960', mode: 'matchWidth'}",
         "resolved:{\"width\":960,\"height\":540,\"scale\":4}"},
        {"{referenceHeight: 4320, mode: 'matchHeight'}",
         "resolved:{\"width\":7680,\"height\":4320,\"scale\":0.5}"},
        {"{mode: ''}", "resolved:{\"width\":3840,\"height\":2160,\"scale\":1}"},
        {"{referenceWidth: -5}", "rejected:Could not set UI scaling"},
        {"{mode: 'Expand'}", "rejected:Unknown UI scaling mode"},
        {"{mode: 3}", "rejected:Unknown UI scaling mode"},
    };
    for (const auto& [options, expected] : cases) {
        EXPECT_EQ(resolvedJson(std::string("C.setUiScaling(3, ") + options + ")"), expected)
            << options;
    }
    // A missing window gives the same text as a refused reference size, so a script cannot tell
    // the two apart by the message.
    EXPECT_EQ(settle("C.setUiScaling(9, {})"), "rejected:Could not set UI scaling");
}

} // namespace

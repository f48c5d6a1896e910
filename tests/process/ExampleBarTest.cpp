// The bar of examples/bar (the demo) in the executable on the test
// compositor: what it draws where, its clock ticking, the highlight sliding
// by itself and then to a clicked box with its digit readable, and a clean
// log.
#include "ExampleRun.h"
#include "PixelChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Where the example puts things, and its colours.
constexpr int boxCount = 5;
constexpr int boxY = 4;
constexpr uint32_t barColour = 0x1e1e2e;
constexpr uint32_t boxColour = 0x313244;
constexpr int boxX(int index) {
    return 8 + index * 32;
}

// The index of the one highlighted box, or -1 while there is not exactly one
// (a frame in between).
int highlightedBox(TeskTest::CompositorControl& control) {
    int found = -1;
    for (int index = 0; index < boxCount; ++index) {
        const uint32_t corner = control.pixel(boxX(index) + 2, boxY + 2);
        if (coloursNear(corner, ExampleRun::accentColour, ExampleRun::levels)) {
            if (found >= 0) {
                return -1;
            }
            found = index;
        } else if (!coloursNear(corner, boxColour, ExampleRun::levels)) {
            return -1;
        }
    }
    return found;
}

TEST(ExampleBarTest, DrawsItsBarTicksSlidesAndFollowsAClick) {
    ExampleRun run("bar");
    if (!run.waitForRow("bar ready")) {
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    TeskTest::CompositorControl& control = run.control();
    ASSERT_TRUE(control.waitFor("mapped role=layer"));
    EXPECT_TRUE(run.waitForPixel(180, 16, barColour, ExampleRun::levels))
        << std::hex << control.pixel(180, 16);
    EXPECT_TRUE(run.waitForPixel(640, 400, 0x203040)) << "the bar stays in its 32 rows";
    EXPECT_GT(pixelsNear(control, {200, 6, 250, 22}, ExampleRun::textColour, 24), 50)
        << "the line of text";
    EXPECT_GT(pixelsNear(control, {1180, 6, 90, 22}, ExampleRun::textColour, 24), 30)
        << "the clock";

    const std::vector<uint32_t> clockBefore = regionPixels(control, {1180, 6, 90, 22});
    EXPECT_TRUE(eventually([&] {
        return regionPixels(control, {1180, 6, 90, 22}) != clockBefore;
    })) << "the clock ticks";

    // The highlight slides by itself; a click takes it to a box the sliding
    // would not reach for seconds, where it stays.
    ASSERT_TRUE(run.waitForRow("workspace 2"));
    int before = -1;
    ASSERT_TRUE(eventually([&] { return (before = highlightedBox(control)) >= 1; }));
    const int target = (before + 3) % boxCount;
    control.run("pointer move " + std::to_string(boxX(target) + 12) + " 16");
    control.run("pointer click left");
    const std::string clicked = "[ info ] workspace " + std::to_string(target + 1);
    ASSERT_TRUE(run.waitForRow(clicked));
    EXPECT_TRUE(eventually([&] { return highlightedBox(control) == target; }))
        << "from box " << before << " to " << target;
    // The highlighted box's digit is dark on the light highlight; the others
    // stay light on dark.
    const PixelRegion highlighted{boxX(target), boxY, 24, 24};
    EXPECT_TRUE(eventually([&] { return pixelsNear(control, highlighted, barColour, 12) > 10; }));
    EXPECT_EQ(pixelsNear(control, highlighted, ExampleRun::textColour, 24), 0);
    EXPECT_GT(pixelsNear(control, {boxX(before), boxY, 24, 24}, ExampleRun::textColour, 24), 10);

    run.interrupt();
    // The sliding's rows, one box on each, then the click's.
    const std::vector<std::string> rows = run.finishRows();
    ASSERT_GE(rows.size(), 3u);
    std::vector<std::string> expected{"[ info ] bar ready"};
    for (size_t step = 2; expected.size() < rows.size() - 1; ++step) {
        expected.push_back("[ info ] workspace " + std::to_string(step));
    }
    expected.push_back(clicked);
    EXPECT_EQ(rows, expected);
}

} // namespace

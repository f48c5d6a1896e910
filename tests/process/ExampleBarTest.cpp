// The bar of examples/bar (the demo) in the executable on the test
// compositor: what it draws where, its clock ticking, the highlight sliding
// by itself and then to a clicked box, and a clean log.
#include "CompositorScriptRun.h"
#include "ExampleFiles.h"
#include "LogRows.h"
#include "PixelChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Where the example puts things, and its colours.
constexpr int boxCount = 5;
constexpr int boxY = 4;
constexpr uint32_t barColour = 0x1e1e2e;
constexpr uint32_t boxColour = 0x313244;
constexpr uint32_t highlightColour = 0x89b4fa;
constexpr uint32_t textColour = 0xcdd6f4;
constexpr int levels = 4;
constexpr int boxX(int index) { return 8 + index * 32; }

// The index of the one highlighted box, or -1 while there is not exactly one
// (a frame in between).
int highlightedBox(TeskTest::CompositorControl& control) {
    int found = -1;
    for (int index = 0; index < boxCount; ++index) {
        const uint32_t corner = control.pixel(boxX(index) + 2, boxY + 2);
        if (coloursNear(corner, highlightColour, levels)) {
            if (found >= 0) {
                return -1;
            }
            found = index;
        } else if (!coloursNear(corner, boxColour, levels)) {
            return -1;
        }
    }
    return found;
}

// Polls what the compositor shows until `done` holds; false after a bound
// far beyond any frame's time.
template <typename Condition>
bool eventually(Condition done) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > bound) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(ExampleBarTest, DrawsItsBarTicksSlidesAndFollowsAClick) {
    const AssetDirectory::Files files = exampleFiles("bar");
    CompositorScriptRun run(files.at("index.js"), {}, {}, {}, {}, files);
    if (!run.waitForRow("bar ready")) {
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    TeskTest::CompositorControl& control = run.control();
    ASSERT_TRUE(control.waitFor("mapped role=layer"));
    EXPECT_TRUE(run.waitForPixel(180, 16, barColour, levels)) << std::hex << control.pixel(180, 16);
    EXPECT_TRUE(run.waitForPixel(640, 400, 0x203040)) << "the bar stays in its 32 rows";
    EXPECT_GT(pixelsNear(control, 200, 6, 250, 22, textColour, 24), 50) << "the line of text";
    EXPECT_GT(pixelsNear(control, 1180, 6, 90, 22, textColour, 24), 30) << "the clock";

    const std::vector<uint32_t> clockBefore = regionPixels(control, 1180, 6, 90, 22);
    EXPECT_TRUE(eventually([&] { return regionPixels(control, 1180, 6, 90, 22) != clockBefore; }))
        << "the clock ticks";

    // The highlight slides by itself; a click takes it to a box the sliding
    // would not reach next, where it stays.
    ASSERT_TRUE(run.waitForRow("workspace 2"));
    int before = -1;
    ASSERT_TRUE(eventually([&] { return (before = highlightedBox(control)) >= 0; }));
    const int target = (before + 3) % boxCount;
    control.run("pointer move " + std::to_string(boxX(target) + 12) + " 16");
    control.run("pointer click left");
    ASSERT_TRUE(run.waitForRow("workspace " + std::to_string(target + 1)));
    EXPECT_TRUE(eventually([&] { return highlightedBox(control) == target; }))
        << "from box " << before << " to " << target;

    run.interrupt();
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    const std::vector<std::string> rows = logRowsOf(outcome.output);
    EXPECT_EQ(troubleRows(rows), std::vector<std::string>{}) << outcome.output;
    EXPECT_NE(std::find(rows.begin(), rows.end(), "[ info ] bar ready"), rows.end());
}

} // namespace

// The largest size a surface asks for: what its output shows, in logical
// units, or the widest and tallest output for a toplevel.
#include "platform/wayland/SurfaceSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

WaylandOutputInfo describedOutput(int width, int height, int scale, int logicalWidth,
                                  int logicalHeight) {
    WaylandOutputInfo info;
    info.width = width;
    info.height = height;
    // A width of 0 stands for an output whose mode has not been told yet.
    info.has_mode = width > 0;
    info.scale = scale;
    info.logical_width = logicalWidth;
    info.logical_height = logicalHeight;
    return info;
}

struct OutputsCase {
    const char* name;
    std::vector<WaylandOutputInfo> outputs;
    std::pair<int, int> largest;
};

// Logical sizes win when known. Before that the mode is divided by the scale: 2880 x 1800 at scale
// 2 gives 1440 x 900. The largest size takes each axis by itself, so 1280 x 720 beside 1080 x 1920
// gives 1280 x 1920, which neither output has.
TEST(SurfaceSizeLimit, OutputsGiveTheirLogicalSizeAndToplevelsTheLargest) {
    const int unknown = SurfaceSizeLimit::unknownOutputExtent;
    const OutputsCase cases[] = {
        {"no output", {}, {unknown, unknown}},
        {"logical size", {describedOutput(2880, 1800, 2, 1920, 1200)}, {1920, 1200}},
        {"mode over scale before xdg-output", {describedOutput(2880, 1800, 2, 0, 0)}, {1440, 900}},
        {"nothing told yet", {describedOutput(0, 0, 1, 0, 0)}, {unknown, unknown}},
        {"widest and tallest",
         {describedOutput(1280, 720, 1, 1280, 720), describedOutput(1080, 1920, 1, 1080, 1920)},
         {1280, 1920}},
    };
    for (const OutputsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SurfaceSizeLimit limit = SurfaceSizeLimit::largest(c.outputs);
        EXPECT_EQ(std::make_pair(limit.width(), limit.height()), c.largest);
        // The front of an empty list must not be read. For the rest, one output's limit can never
        // exceed the limit over all of them.
        if (!c.outputs.empty()) {
            const SurfaceSizeLimit first = SurfaceSizeLimit::ofOutput(&c.outputs.front());
            EXPECT_LE(first.width(), limit.width());
            EXPECT_LE(first.height(), limit.height());
        }
    }
}

// A size equal to the limit is kept and one above it is cut, up to the largest int. Zero and
// negative sizes pass unchanged, as they ask for no particular size.
TEST(SurfaceSizeLimit, SizesAreCutToTheLimitAndNoneStaysNone) {
    const WaylandOutputInfo info = describedOutput(1280, 720, 1, 1280, 720);
    const SurfaceSizeLimit limit = SurfaceSizeLimit::ofOutput(&info);
    const std::pair<int, int> cases[] = {{400, 400},         {1280, 1280}, {1281, 1280},
                                         {2147483647, 1280}, {0, 0},       {-5, -5}};
    for (const auto& [asked, kept] : cases) {
        // The table holds the widths kept. The height's limit is 720, so 1281 is cut to 1280 as a
        // width and to 720 as a height, while 400 stays in both.
        EXPECT_EQ(limit.fitWidth(asked), kept) << asked;
        EXPECT_EQ(limit.fitHeight(asked), std::min(kept, 720)) << asked;
    }
}

} // namespace

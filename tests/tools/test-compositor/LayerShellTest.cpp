// Layer surfaces are arranged by anchor and exclusive zone, and toplevels
// keep out of the zones.
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestLayerSurface.h"
#include "tests/support/wayland/TestToplevel.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

namespace TeskTest {
namespace {

// Maps layer surfaces on a 1280x720 output and asks the compositor, through the control socket,
// where they ended up and what space is left for windows. The first test follows a bar's exclusive
// zone into the usable area and on to the placement of a toplevel. The parameterised test checks
// plain anchoring, and the last one feeds in extreme numbers and then checks that an ordinary bar
// still works. Anchors are single bits joined with |, and the enum is unscoped so that the result
// converts to the uint32_t the surface options take.
enum Anchor : uint32_t { Top = 1, Bottom = 2, Left = 4, Right = 8 };
// The layer shell protocol's number for the layer that the window query reports as "top".
constexpr uint32_t topLayer = 2;

class LayerShellTest : public ::testing::Test {
protected:
    LayerShellTest() { compositor_.exportEnvironment(); }

    HeadlessCompositor compositor_;
    CompositorControl& control_ = compositor_.control();
};

TEST_F(LayerShellTest, ABarReservesItsZoneAndAToplevelIsPlacedBelowIt) {
    // No width is given: anchored to both left and right, the bar is configured to the output's
    // full 1280.
    TestLayerSurface bar({.layer = topLayer, .anchor = Top | Left | Right, .height = 40,
                          .exclusiveZone = 40, .nameSpace = "bar"});
    EXPECT_EQ(bar.width(), 1280);
    EXPECT_EQ(bar.height(), 40);
    bar.fill(0xff112233);
    ASSERT_TRUE(control_.waitFor("mapped namespace=bar"));
    const auto info = control_.run("window namespace=bar");
    EXPECT_EQ(info.text("layer"), "top");
    EXPECT_EQ(info.integer("exclusive_zone"), 40);
    EXPECT_EQ(info.integer("y"), 0);
    const auto output = control_.run("output HEADLESS-1");
    EXPECT_EQ(output.integer("usable_y"), 40);
    // The 720 rows of the output less the 40 the bar reserves.
    EXPECT_EQ(output.integer("usable_height"), 680);

    TestToplevel window;
    window.fillWithShm(0xff445566);
    ASSERT_TRUE(control_.waitFor("mapped role=toplevel"));
    const auto placed = control_.run("window role=toplevel");
    // The window is centred in the usable area, not in the output: one 480 high would start at 40
    // + (680 - 480) / 2 = 140.
    EXPECT_EQ(placed.integer("y"), 40 + (680 - window.height()) / 2);
    EXPECT_EQ(control_.pixel(10, 10), 0x112233u);
    EXPECT_EQ(control_.pixel(10, 39), 0x112233u);
    // The bar covers rows 0 to 39, so row 41 shows the background; column 10 lies left of the
    // centred window.
    EXPECT_EQ(control_.pixel(10, 41), 0x203040u);
}

// One anchor combination and the rectangle expected for it. The name also serves as the surface's
// namespace, by which the test finds it again.
struct Placement {
    const char* name;
    uint32_t anchor;
    int x, y, width, height; // where a 100x50 request ends up
};

// LayerShellTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LayerPlacementTest : public LayerShellTest,
                           public ::testing::WithParamInterface<Placement> {};

TEST_P(LayerPlacementTest, AnchorsPlaceTheSurface) {
    const Placement& p = GetParam();
    TestLayerSurface surface({.layer = topLayer, .anchor = p.anchor, .width = 100, .height = 50,
                              .nameSpace = p.name});
    surface.fill(0xff00ff00);
    ASSERT_TRUE(control_.waitFor(std::string("mapped namespace=") + p.name));
    const auto info = control_.run(std::string("window namespace=") + p.name);
    EXPECT_EQ(info.integer("x"), p.x);
    EXPECT_EQ(info.integer("y"), p.y);
    EXPECT_EQ(info.integer("width"), p.width);
    EXPECT_EQ(info.integer("height"), p.height);
}

// On an axis without an anchor, or with both, the surface is centred: x = (1280 - 100) / 2 = 590
// and y = (720 - 50) / 2 = 335. Anchored to the right or bottom edge alone it ends there: 1280 -
// 100 = 1180 and 720 - 50 = 670. The names become test names, so they hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Anchors, LayerPlacementTest,
    ::testing::Values(Placement{"centre", 0, 590, 335, 100, 50},
                      Placement{"left", Left, 0, 335, 100, 50},
                      Placement{"bottomright", Bottom | Right, 1180, 670, 100, 50},
                      Placement{"top", Top, 590, 0, 100, 50},
                      // Opposite anchors centre a surface of a given size.
                      Placement{"rightmiddle", Top | Bottom | Right, 1180, 335, 100, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// Width and height are unsigned so that a case can hold 0x80000000, which does not fit in an int;
// the test casts them when it fills in the options.
struct HostileLayer {
    const char* name;
    uint32_t anchor;
    uint32_t width;
    uint32_t height;
    int32_t zone;
    std::array<int32_t, 4> margins;
};

// Sizes, zones and margins at the ends of the 32-bit range: the compositor
// places or closes each surface and keeps serving the next client.
TEST_F(LayerShellTest, ExtremeSizesMarginsAndZonesLeaveTheCompositorRunning) {
    // Cast to int this bit pattern becomes INT_MIN, while as an unsigned size it is 2147483648.
    constexpr uint32_t intMinSize = 0x80000000u;
    const HostileLayer cases[] = {
        {"stretched bar", Top | Left | Right, 0, intMinSize, 0, {INT_MIN, INT_MIN, INT_MIN, INT_MIN}},
        {"side bar", Top | Bottom | Left, 100, 0, INT_MAX, {0, 0, 0, INT_MAX}},
        {"corner", Bottom | Right, 100, 50, 0, {INT_MIN, INT_MIN, INT_MIN, INT_MIN}},
        {"zone and margin", Top, 100, 50, INT_MAX, {INT_MAX, 0, 0, 0}},
        {"negative margin zone", Left, 100, 50, 10, {0, 0, 0, INT_MIN}},
        {"centred", 0, intMinSize, intMinSize, 0, {0, 0, 0, 0}},
        {"stretched both ways", Top | Bottom | Left | Right, 0, 0, 5,
         {INT_MAX, INT_MAX, INT_MAX, INT_MAX}},
    };
    for (const HostileLayer& c : cases) {
        SCOPED_TRACE(c.name);
        // The surface lives for one pass of the loop, so each case meets the compositor without
        // the surface of the case before it.
        TestLayerSurface surface({.layer = topLayer, .anchor = c.anchor,
                                  .width = static_cast<int>(c.width),
                                  .height = static_cast<int>(c.height), .exclusiveZone = c.zone,
                                  .nameSpace = c.name, .margins = c.margins});
        // The reply shows that the compositor still serves requests. A zone larger than the
        // output, such as INT_MAX, must leave a usable size of at least 0 and not a negative one.
        const auto output = control_.run("output HEADLESS-1");
        EXPECT_GE(output.integer("usable_width"), 0);
        EXPECT_GE(output.integer("usable_height"), 0);
    }
    TestLayerSurface bar({.layer = topLayer, .anchor = Top | Left | Right, .height = 40,
                          .exclusiveZone = 40, .nameSpace = "after"});
    EXPECT_EQ(bar.width(), 1280);
    EXPECT_EQ(bar.height(), 40);
}

} // namespace
} // namespace TeskTest

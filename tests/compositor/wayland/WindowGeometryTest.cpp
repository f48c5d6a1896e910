/*
 * Follows a window's size and scale from the request to the window record, the renderer and the
 * compositor, and checks that they agree. A toplevel takes a new size within the call, while a
 * layer surface waits for the compositor's configure, so its tests pump until the record changes.
 * The compositor learns of a new size with the next presented frame, which is why presentColour
 * comes before compositorShows. The later tests cover sizes that are cut or refused, a scale found
 * during creation and an output removed under its window.
 */
#include "CompositorFixture.h"

#include "platform/wayland/WaylandClient.h"
#include "tests/support/wayland/ChannelLog.h"

#include <gmock/gmock.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

namespace TeskTest {
namespace {

using ::testing::HasSubstr;
using Resize = std::tuple<uint32_t, int32_t, int32_t>;

// Records what the resize hook reports next to the fixture's own view of the window, so that a
// test can compare the two.
class WindowGeometryTest : public CompositorFixture {
protected:
    WindowGeometryTest() {
        compositor_.setWindowResizedHook([this](uint32_t id, int32_t width, int32_t height) {
            resized.emplace_back(id, width, height);
        });
    }

    // Resizes in the order they were reported. Tests compare the whole list with a single entry,
    // so a size reported twice, or one reported for creating the window, would fail them.
    std::vector<Resize> resized;
};

TEST_F(WindowGeometryTest, AToplevelTakesANewSizeAtOnce) {
    const TeskWindowCreateOptions request = toplevelRequest(320, 240, "tesk-window");
    const uint32_t id = tesk_create_window(&request);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(presentColour(id, 1.0f, 0.0f, 0.0f));

    // A configure still on its way from mapping could otherwise be handled after the resize and
    // add to the list.
    settle();
    compositor_.resizeWindow(id, 400, 300);
    EXPECT_EQ(window(id).width, 400);
    EXPECT_EQ(window(id).height, 300);
    EXPECT_EQ(resized, (std::vector<Resize>{{id, 400, 300}}));
    ASSERT_TRUE(presentColour(id, 0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(compositorShows("size app_id=tesk-window 400 300"));
    // At scale 1 the physical width equals the logical one.
    EXPECT_EQ(window(id).renderer->get_physical_width(), 400u);
}

TEST_F(WindowGeometryTest, ALayerSurfaceTakesTheSizeTheCompositorConfigures) {
    const TeskWindowCreateOptions request = barRequest(0, 40, "tesk-bar");
    const uint32_t id = tesk_create_window(&request);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(presentColour(id, 1.0f, 0.0f, 0.0f));

    // The request waits for the compositor's answer, whose configure sets the size.
    compositor_.resizeWindow(id, 0, 60);
    ASSERT_TRUE(pumpUntil([&] { return window(id).height == 60; }));
    // The hook gets the configured size, not the requested one: width 0 was asked for and 1280 is
    // reported.
    EXPECT_EQ(resized, (std::vector<Resize>{{id, 1280, 60}}));
    ASSERT_TRUE(presentColour(id, 0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(compositorShows("size namespace=tesk-bar 1280 60"));
    // Row 55 lies below the old bar of 40 rows and inside the new one of 60, so the colour shows
    // there only if the larger buffer is on screen.
    EXPECT_TRUE(showsColour(640, 55, 0x00FF00));
}

TEST_F(WindowGeometryTest, OutputScaleChangesReachTheRecordAndTheRenderer) {
    const TeskWindowCreateOptions request = barRequest(0, 40, "tesk-bar");
    const uint32_t id = tesk_create_window(&request);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(presentColour(id, 1.0f, 0.0f, 0.0f));
    ChannelLog log("compositor");

    control().run("output set HEADLESS-1 scale 2");
    ASSERT_TRUE(pumpUntil([&] { return window(id).bufferScale == 2; }));
    // The fractional scale is what remains after the buffer scale: 2 / 2 = 1 here, whereas an
    // output at 1.5 has a buffer scale of 2 and 1.5 / 2 = 0.75.
    EXPECT_EQ(window(id).fractionalScale, 1.0f);
    EXPECT_EQ(window(id).renderer->buffer_scale, 2);
    ASSERT_TRUE(presentColour(id, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(window(id).renderer->get_physical_height(), 80u);
    // The bar's 40 logical rows are now 80 physical ones. Row 70 is covered only because of the
    // scale.
    EXPECT_TRUE(showsColour(600, 70, 0x0000FF));
    EXPECT_THAT(log.text(),
                HasSubstr("[compositor] Window 1 scale updated to 2 (buffer) and 1 (fractional)\n"));
}

// The width and height are those expected after the cut, not those asked for.
struct HugeRequest {
    const char* name;
    TeskWindowCreateOptions request;
    int width;
    int height;
};

// Sizes a script can give by mistake never reach the driver: each window
// is cut to the 1280 x 720 output.
TEST_F(WindowGeometryTest, HugeSizesAreCutToTheOutput) {
    // The first argument of barRequest is the edge, so the huge thickness is a height for the top
    // bar and a width for the left bar; the other dimension comes from stretching along the
    // output.
    const HugeRequest cases[] = {
        {"top bar", barRequest(0, 100000, "tesk-huge"), 1280, 720},
        {"left bar", barRequest(2, 1000000000, "tesk-huge"), 1280, 720},
        {"overlay", overlayRequest(1000000000, 100000, "tesk-huge"), 1280, 720},
        {"window", toplevelRequest(INT_MAX, 100000, "tesk-huge"), 1280, 720},
    };
    for (const HugeRequest& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t id = tesk_create_window(&c.request);
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(presentColour(id, 0.0f, 1.0f, 0.0f));
        EXPECT_EQ(window(id).width, c.width);
        EXPECT_EQ(window(id).height, c.height);
        // The record could be cut while the renderer still got the huge size, so the size of its
        // buffers is checked as well.
        EXPECT_LE(window(id).renderer->get_physical_width(), 1280u);
        EXPECT_LE(window(id).renderer->get_physical_height(), 720u);
        EXPECT_TRUE(tesk_destroy_window(id));
        // Layer surfaces are known by namespace and toplevels by app id. Asking for both covers
        // either role, and the wait keeps the next case, which uses the same name, from meeting
        // the old window.
        EXPECT_TRUE(compositorShows("gone namespace=tesk-huge"));
        EXPECT_TRUE(compositorShows("gone app_id=tesk-huge"));
    }
}

// One step in a sequence run on a single window. A refused request must leave the size as it was,
// so its expected result is the one of the step before.
struct ResizeCase {
    int32_t width;
    int32_t height;
    bool accepted;
    int32_t resultWidth;
    int32_t resultHeight;
};

// A top bar stretches across its output: width 0 leaves the width to the
// compositor, height 0 is no size. After every request the bar still
// presents new frames.
TEST_F(WindowGeometryTest, AResizeRefusesWhatNoSurfaceCanTakeAndCutsTheRest) {
    const TeskWindowCreateOptions bar = barRequest(0, 40, "tesk-bar");
    const TeskWindowCreateOptions toplevel = toplevelRequest(320, 240, "tesk-window");
    const uint32_t barId = tesk_create_window(&bar);
    const uint32_t toplevelId = tesk_create_window(&toplevel);
    ASSERT_NE(barId, 0u);
    ASSERT_NE(toplevelId, 0u);
    // The order of the rows matters. The bar grows from 40 to 720 rows in the first, the four
    // refused ones keep 1280 x 720, and the last gives 1280 x 50. The toplevel has no stretched
    // side, so 0 x 0 is refused and 320 x 240 stays until the two accepted requests.
    const std::pair<uint32_t, std::vector<ResizeCase>> windows[] = {
        {barId,
         {{0, INT_MAX, true, 1280, 720},
          {-1, 30, false, 1280, 720},
          {0, 0, false, 1280, 720},
          {0, -30, false, 1280, 720},
          {INT_MIN, INT_MIN, false, 1280, 720},
          {INT_MAX, 50, true, 1280, 50}}},
        {toplevelId,
         {{0, 0, false, 320, 240},
          {-1, 100, false, 320, 240},
          {300, INT_MIN, false, 320, 240},
          {INT_MAX, INT_MAX, true, 1280, 720},
          {300, 200, true, 300, 200}}},
    };
    for (const auto& [id, cases] : windows) {
        ASSERT_TRUE(presentColour(id, 1.0f, 0.0f, 0.0f));
        // The compositor's own configures (activation) come first.
        settle();
        for (const ResizeCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "window " << id << " " << c.width << "x" << c.height);
            EXPECT_EQ(tesk_resize_window(id, c.width, c.height), c.accepted);
            // Acceptance only means that the request was passed on: the bar's record changes
            // later, with the configure, so the size is waited for.
            EXPECT_TRUE(pumpUntil([&] {
                return window(id).width == c.resultWidth && window(id).height == c.resultHeight;
            })) << window(id).width << "x" << window(id).height;
            ASSERT_TRUE(presentColour(id, 0.0f, 1.0f, 0.0f));
            EXPECT_LE(window(id).renderer->get_physical_height(), 720u);
        }
    }
}

class ScaledOutputTest : public CompositorFixture {
protected:
    // The output has its scale before any window exists, so there is no later change from which a
    // window could learn it.
    ScaledOutputTest()
        : CompositorFixture({.scale = 1.5}) {}
};

TEST_F(ScaledOutputTest, AWindowStartsAtTheScaleFoundWhileItWasMade) {
    const TeskWindowCreateOptions request = barRequest(0, 40, "tesk-bar");
    const uint32_t id = tesk_create_window(&request);
    ASSERT_NE(id, 0u);
    const WaylandClient& client = *compositor_.getWaylandClient(id);
    // Nothing is pumped between creation and these checks: the scale has to be known when
    // tesk_create_window returns.
    ASSERT_TRUE(client.scale_detected());
    EXPECT_EQ(window(id).bufferScale, client.buffer_scale());
    EXPECT_EQ(window(id).fractionalScale, client.fractional_scale());
    // The buffer scale is a whole number, so 1.5 is rounded up to 2.
    EXPECT_EQ(window(id).bufferScale, 2);
    EXPECT_EQ(window(id).renderer->buffer_scale, 2);
}

// A window of each role on a second output that goes away while it is shown.
class OutputRemovalTest : public CompositorFixture,
                          public ::testing::WithParamInterface<int> {
protected:
    OutputRemovalTest()
        : CompositorFixture({.secondOutput = true}) {}
};

TEST_P(OutputRemovalTest, LeavesTheWindowUsableUntilItIsDestroyed) {
    // The test parameter indexes this list, and roleName indexes its names in the same order, so a
    // new role has to be added to both and to the range.
    const TeskWindowCreateOptions requests[] = {
        barRequest(0, 40, "tesk-gone"), overlayRequest(100, 100, "tesk-gone"),
        backgroundRequest("tesk-gone"), toplevelRequest(200, 100, "tesk-gone"), lockRequest()};
    TeskWindowCreateOptions request = requests[GetParam()];
    request.display = "HEADLESS-2";
    const uint32_t id = tesk_create_window(&request);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(presentColour(id, 1.0f, 0.0f, 0.0f));

    control().run("output remove HEADLESS-2");
    compositor_.processInputEvents();
    EXPECT_EQ(control().run("outputs").words(), std::vector<std::string>{"HEADLESS-1"});
    window(id).needsPresent = true;
    // The condition is true on its first call: one present is attempted, and its outcome is not
    // awaited, since the output it was meant for is gone.
    ASSERT_TRUE(pumpUntil([&] {
        compositor_.presentWindow(id);
        return true;
    }));
    EXPECT_TRUE(compositor_.windowExists(id));
    compositor_.destroyWindow(id);
    EXPECT_TRUE(compositorShows("gone app_id=tesk-gone"));
    EXPECT_TRUE(compositorShows("gone namespace=tesk-gone"));
}

std::string roleName(const ::testing::TestParamInfo<int>& info) {
    const char* names[] = {"bar", "overlay", "background", "window", "lock"};
    return names[info.param];
}

// The end of Range is excluded: the parameters are 0 to 4.
INSTANTIATE_TEST_SUITE_P(Roles, OutputRemovalTest, ::testing::Range(0, 5), roleName);

} // namespace
} // namespace TeskTest

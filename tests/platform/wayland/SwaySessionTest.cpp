// The session against sway, a real desktop compositor: its outputs as it
// describes them, a bar's configure and reserved zone beside a tiled window,
// and the scale of a scaled output found from its sizes.
#include "WaylandFixture.h"

#include <gtest/gtest.h>
#include <wayland-client.h>

#include <utility>
#include <vector>

namespace TeskTest {
namespace {

class SwaySession : public WaylandFixture {
protected:
    SwaySession() : WaylandFixture({.width = 800, .height = 600, .kind = CompositorKind::Sway}) {}
};

TEST_F(SwaySession, TheOutputIsDescribedByItsCurrentModeAndLogicalGeometry) {
    ASSERT_TRUE(session_->connect());
    ASSERT_TRUE(pumpUntil([&] {
        return !session_->outputs().empty() && session_->outputs().front().logical_width > 0;
    }));
    const WaylandOutputInfo& output = session_->outputs().front();
    EXPECT_EQ(output.name, "HEADLESS-1");
    EXPECT_TRUE(output.has_mode);
    EXPECT_EQ(output.width, 800);
    EXPECT_EQ(output.height, 600);
    EXPECT_EQ(output.logical_width, 800);
    EXPECT_EQ(output.logical_height, 600);
}

TEST_F(SwaySession, ABarTakesTheOutputWidthAndItsZoneShrinksATiledWindow) {
    auto bar = makeLayer("top", 0, 30);
    EXPECT_EQ(bar->width(), 800);
    EXPECT_EQ(bar->height(), 30);
    present(*bar);

    auto window = makeClient();
    ASSERT_TRUE(window->initialize_xdg_window(400, 300, "tiled", "org.tesk.sway", ""))
        << window->last_error();
    ASSERT_TRUE(pumpUntil([&] { return window->configured(); }));
    present(*window);
    // Sway leaves the size open until the window is mapped, then tiles it
    // over what the bar left.
    ASSERT_TRUE(pumpUntil([&] { return window->height() == 570; })) << window->height();
    EXPECT_EQ(window->width(), 800);
}

// Sway configures a new toplevel 0 x 0 and waits for its first buffer:
// without a size of its own the window would never appear.
TEST_F(SwaySession, AWindowWithoutASizeMapsAtTheDefaultSize) {
    auto window = makeClient();
    std::vector<std::pair<int, int>> configures;
    window->on_configure = [&](int width, int height) { configures.emplace_back(width, height); };
    ASSERT_TRUE(window->initialize_xdg_window(0, 0, "unsized", "org.tesk.unsized", ""));
    ASSERT_TRUE(pumpUntil([&] { return !configures.empty(); }));
    EXPECT_EQ(configures.front(), std::make_pair(800, 600));
    present(*window);
    ASSERT_TRUE(pumpUntil([&] { return window->height() == 600 && configures.size() > 1; }));
    EXPECT_EQ(configures.back(), std::make_pair(800, 600));
}

// A side bar asking for far more than the output beside two other bars:
// its size and zone stay within the output, and sway keeps the connection.
TEST_F(SwaySession, AHugeSideBarBesideTwoBarsStaysWithinTheOutput) {
    auto top = makeLayer("top", 0, 30);
    auto bottom = makeLayer("bottom", 0, 30);
    present(*top);
    present(*bottom);
    auto left = makeClient();
    ASSERT_TRUE(left->initialize_with_location("left", 0, 0, 100000, 0, "top-left", "none", true, "",
                                               100000, ""));
    ASSERT_TRUE(pumpUntil([&] { return left->configured(); }));
    EXPECT_LE(left->width(), 800);
    present(*left);
    wl_display* display = session_->globals().display;
    EXPECT_GE(wl_display_roundtrip(display), 0);
    EXPECT_EQ(wl_display_get_error(display), 0);
}

// This sway offers no fractional-scale protocol: the scale comes from the
// output's mode and logical sizes at the first configure.
class ScaledSwaySession : public WaylandFixture {
protected:
    ScaledSwaySession() : WaylandFixture({.scale = 2.0, .kind = CompositorKind::Sway}) {}
};

TEST_F(ScaledSwaySession, ABarOnAScaledOutputFindsItsScaleFromTheOutputSizes) {
    ASSERT_TRUE(session_->connect());
    ASSERT_TRUE(pumpUntil([&] {
        return !session_->outputs().empty() && session_->outputs().front().logical_width > 0;
    }));
    auto bar = makeLayer("top", 0, 30);
    EXPECT_TRUE(bar->scale_detected());
    EXPECT_EQ(bar->buffer_scale(), 2);
    EXPECT_FLOAT_EQ(bar->fractional_scale(), 1.0f);
    EXPECT_EQ(bar->width(), 640) << "the bar spans the output's logical width";
    present(*bar);
}

} // namespace
} // namespace TeskTest

/*
 * Checks the arithmetic that turns a location name, an anchor name and sizes into what a layer
 * surface asks for. of() gives the whole placement or nothing for an unknown location, and the
 * other functions work out anchors and margins on their own, for the shown and the hidden state.
 * All of it is pure calculation, so no compositor is needed. Anchors are bit sums: top 1, bottom
 * 2, left 4, right 8. Margins and edge sizes run top, right, bottom, left.
 */
#include "platform/wayland/LayerPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(LayerPlacement, LocationsGiveLayerAnchorSizeZoneAndEdge) {
    const struct {
        const char* location;
        int width, height, storedWidth, storedHeight;
        // In order: layer, anchor, width, height, exclusive zone, edge sizes. A top bar has anchor
        // 13, which is 1 + 4 + 8, and width 0 because it stretches between left and right. Its
        // thickness is the requested size, else the stored one, else 24: with 0 requested and 40
        // stored, height, zone and top edge all become 40.
        LayerPlacement expected;
    } cases[] = {
        {"top", 0, 0, 0, 0, {2, 13, 0, 24, 24, {24, 0, 0, 0}}},
        {"top", 0, 0, 0, 40, {2, 13, 0, 40, 40, {40, 0, 0, 0}}},
        {"bottom", 0, 30, 0, 0, {1, 14, 0, 30, 30, {0, 0, 30, 0}}},
        {"left", 0, 0, 0, 0, {2, 7, 24, 0, 24, {0, 0, 0, 24}}},
        {"right", 50, 0, 0, 0, {2, 11, 50, 0, 50, {0, 50, 0, 0}}},
        {"floating", 0, 0, 0, 0, {3, 5, 200, 150, 0, {}}},
        {"floating", 320, 240, 0, 0, {3, 5, 320, 240, 0, {}}},
        {"background", 100, 100, 0, 0, {0, 15, 0, 0, 0, {}}},
    };
    for (const auto& c : cases) {
        const auto placement = LayerPlacement::of(c.location, "top-left", c.width, c.height,
                                                  c.storedWidth, c.storedHeight);
        ASSERT_TRUE(placement) << c.location;
        EXPECT_EQ(placement->layer, c.expected.layer) << c.location;
        EXPECT_EQ(placement->anchor, c.expected.anchor) << c.location;
        EXPECT_EQ(placement->width, c.expected.width) << c.location;
        EXPECT_EQ(placement->height, c.expected.height) << c.location;
        EXPECT_EQ(placement->exclusiveZone, c.expected.exclusiveZone) << c.location;
        EXPECT_EQ(placement->edgeSizes, c.expected.edgeSizes) << c.location;
    }
    // An xdg window is no layer surface, so it gets no placement, just like an unknown name.
    EXPECT_FALSE(LayerPlacement::of("xdg-window", "", 0, 0, 0, 0));
    EXPECT_FALSE(LayerPlacement::of("sideways", "", 0, 0, 0, 0));
}

TEST(LayerPlacement, AFillingFloatingSurfaceAsksForNoSizeAndEveryEdge) {
    // The 300x200 passed in are ignored: the surface hangs on all four edges, and a size of 0
    // leaves both lengths to the compositor.
    const auto fill = LayerPlacement::of("floating", "fill", 300, 200, 0, 0);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->anchor, 15u);
    EXPECT_EQ(fill->width, 0);
    EXPECT_EQ(fill->height, 0);
}

TEST(LayerPlacement, FloatingAnchorsAndTheirMargins) {
    // Two different values, so that a swap of the horizontal and the vertical margin would show.
    const int mx = 7;
    const int my = 9;
    const struct {
        const char* anchor;
        uint32_t bits;
        // A margin is set only on an edge that the anchor names. The centre has no such edge and
        // gives no margins at all, while an unknown name is treated as top-left. Fill takes only
        // the top and left margins.
        std::optional<LayerMargins> margins;
    } cases[] = {
        {"top-left", 5, LayerMargins{my, 0, 0, mx}},   {"top-right", 9, LayerMargins{my, mx, 0, 0}},
        {"bottom-left", 6, LayerMargins{0, 0, my, mx}}, {"bottom-right", 10, LayerMargins{0, mx, my, 0}},
        {"top", 1, LayerMargins{my, 0, 0, 0}},          {"bottom", 2, LayerMargins{0, 0, my, 0}},
        {"left", 4, LayerMargins{0, 0, 0, mx}},         {"right", 8, LayerMargins{0, mx, 0, 0}},
        {"center", 0, std::nullopt},                    {"fill", 15, LayerMargins{my, 0, 0, mx}},
        {"nowhere", 5, LayerMargins{my, 0, 0, mx}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LayerPlacement::floatingAnchor(c.anchor), c.bits) << c.anchor;
        EXPECT_EQ(LayerPlacement::floatingMargins(c.anchor, mx, my), c.margins) << c.anchor;
    }
}

// An edge counts only if the opposite one is not anchored too. For 13 the left and right bits
// cancel out and just the top gets the large margin, while 5 gets it on top and left. With 15 or 0
// no edge is left, so there is no way to hide by margins.
TEST(LayerPlacement, SurfacesAreHiddenFarFromTheEdgesTheyHangOnAlone) {
    constexpr int far = 100000;
    const struct {
        uint32_t anchor;
        std::optional<LayerMargins> margins;
    } cases[] = {
        {5, LayerMargins{far, 0, 0, far}},  // top-left corner
        {10, LayerMargins{0, far, far, 0}}, // bottom-right corner
        {13, LayerMargins{far, 0, 0, 0}},   // top bar, stretched across
        {14, LayerMargins{0, 0, far, 0}},   // bottom bar
        {7, LayerMargins{0, 0, 0, far}},    // left bar, stretched down
        {11, LayerMargins{0, far, 0, 0}},   // right bar
        {15, std::nullopt},                 // background and fill
        {0, std::nullopt},                  // centred
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LayerPlacement::offscreenMargins(c.anchor), c.margins) << c.anchor;
    }
}

TEST(LayerPlacement, OnlyCornersKeepTheirMarginsWhileHidden) {
    EXPECT_EQ(LayerPlacement::cornerMargins("bottom-right", 7, 9), (LayerMargins{0, 7, 9, 0}));
    // A single edge gives zeros here, although floatingMargins() would give the same anchor a top
    // margin of 9.
    EXPECT_EQ(LayerPlacement::cornerMargins("top", 7, 9), (LayerMargins{0, 0, 0, 0}));
    EXPECT_EQ(LayerPlacement::cornerMargins("center", 7, 9), (LayerMargins{0, 0, 0, 0}));
}

} // namespace

/*
 * Checks the geometry that turns a line of points into a triangle strip. buildOffsets finds the
 * sideways offset at each point, resolveStyles fills in widths that points leave open, and
 * buildStrip produces vertices and indices in the line's local space. The functions are called
 * directly with small inputs, without a renderer, and the results are compared with coordinates
 * worked out by hand.
 */
#include "renderer/CoordinateTransform.h"
#include "scene/PolylineGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace Vorel::polyline_detail {
namespace {

void expectNear(const glm::vec2& actual, const glm::vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

// A width of 2 gives offsets of length 1 on straight ends. The right angle needs {-1, 1}, of
// length 1.414, to keep both edges 1 away from the line.
TEST(PolylineGeometryTest, OffsetsMitreJoinsAndCutSharpReversals) {
    const std::vector<glm::vec2> corner{{0, 0}, {10, 0}, {10, 10}};
    const std::vector<glm::vec2> offsets = buildOffsets(corner, {2, 2, 2}, nullptr);
    expectNear(offsets[0], {0, 1});
    expectNear(offsets[1], {-1, 1});
    expectNear(offsets[2], {-1, 0});

    const std::vector<glm::vec2> reversal{{0, 0}, {10, 0}, {0, 0.001f}};
    // An almost complete reversal would need an enormously long mitre, so the offset is cut to 4
    // for a half width of 1.
    EXPECT_NEAR(glm::length(buildOffsets(reversal, {2, 2, 2}, nullptr)[1]), 4.0f, 1e-3f);

    OffsetBuildStats stats;
    // The first two points coincide and have no direction between them; both take the offset of
    // the segment that follows.
    const std::vector<glm::vec2> repeated{{0, 0}, {0, 0}, {10, 0}};
    const std::vector<glm::vec2> carried = buildOffsets(repeated, {2, 2, 2}, &stats);
    expectNear(carried[0], {0, 1});
    expectNear(carried[1], {0, 1});
    EXPECT_EQ(stats.steps, 6u);

    // With every point in one place there is no direction to borrow, so the offsets are zero
    // instead of NaN.
    for (const glm::vec2& offset : buildOffsets({{3, 3}, {3, 3}, {3, 3}}, {2, 2, 2}, nullptr)) {
        expectNear(offset, {0, 0});
    }
    expectNear(buildOffsets({{0, 0}, {10, 0}}, {-1, 2}, nullptr)[0], {0, 0});
}

TEST(PolylineGeometryTest, StylesInterpolateAlongTheArcLength) {
    struct Item {
        std::optional<float> width;
    };
    // Only the ends have a width. The gaps are filled by arc length, so a quarter of the way from
    // 2 to 10 is 4, and the default of 7 goes unused.
    const std::vector<Item> items{{2.0f}, {}, {}, {}, {10.0f}};
    const std::vector<float> arcs{0, 1, 2, 3, 4};
    std::vector<float> widths;
    resolveStyles(items, arcs, 7.0f, widths,
                  [](const Item& item) -> const std::optional<float>& { return item.width; },
                  interpolateWidth);
    EXPECT_EQ(widths, (std::vector<float>{2, 4, 6, 8, 10}));

    const glm::vec4 middle = interpolateColour({1, 0, 0, 1}, {0, 0, 1, 0}, 0.5f);
    // Colours blend weighted by alpha: the transparent blue adds nothing, so the red stays pure at
    // half alpha. At the far end alpha is 0, and the result is all zero rather than a division by
    // it.
    EXPECT_EQ(middle, glm::vec4(1, 0, 0, 0.5f));
    EXPECT_EQ(interpolateColour({1, 0, 0, 1}, {0, 0, 1, 0}, 1.0f), glm::vec4(0.0f));
}

StripInput twoPoints(float width) {
    StripInput input;
    input.points = {{{0, 0}, false, std::nullopt, std::nullopt},
                    {{10, 0}, false, std::nullopt, std::nullopt}};
    input.width = width;
    input.projection = CoordinateTransform::createLogicalToNDCTransform(800, 600);
    input.viewportWidth = 800;
    input.viewportHeight = 600;
    return input;
}

TEST(PolylineGeometryTest, StripSidesLandWhereTheWidthSays) {
    std::vector<vkr::Vertex> vertices;
    std::vector<std::uint16_t> indices;
    buildStrip(twoPoints(2), vertices, indices);
    ASSERT_EQ(vertices.size(), 4u);
    // Two vertices for each point, one on either side of the line; u is 1 on the second side.
    const glm::vec2 expected[] = {{0, 1}, {0, -1}, {10, 1}, {10, -1}};
    for (std::size_t i = 0; i < 4; ++i) {
        expectNear({vertices[i].x, vertices[i].y}, expected[i]);
    }
    EXPECT_EQ(vertices[1].u, 1.0f);
    EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));

    StripInput scaled = twoPoints(2);
    scaled.local = glm::scale(glm::mat4(1.0f), glm::vec3(3, 3, 1));
    buildStrip(scaled, vertices, indices);
    // Vertices are in local space, so the half width of 1 is divided by the scale of 3 that the
    // transform applies later.
    EXPECT_NEAR(vertices[0].y, 1.0f / 3.0f, 1e-4f);

    // Screen widths stay logical pixels under a projection that zooms by 2.
    StripInput zoomed = twoPoints(2);
    zoomed.screenWidths = true;
    zoomed.projection = zoomed.projection * glm::scale(glm::mat4(1.0f), glm::vec3(2, 2, 1));
    buildStrip(zoomed, vertices, indices);
    EXPECT_NEAR(vertices[0].y, 0.5f, 1e-3f);
    zoomed.screenWidths = false;
    buildStrip(zoomed, vertices, indices);
    EXPECT_NEAR(vertices[0].y, 1.0f, 1e-3f);
}

TEST(PolylineGeometryTest, ASingularTransformBuildsNothing) {
    StripInput flat = twoPoints(2);
    flat.local = glm::scale(glm::mat4(1.0f), glm::vec3(0, 1, 1));
    // Starts with one vertex to show that the old contents are cleared. A scale of 0 on x cannot
    // be inverted, which converting widths to local space requires.
    std::vector<vkr::Vertex> vertices{vkr::Vertex{}};
    std::vector<std::uint16_t> indices;
    buildStrip(flat, vertices, indices);
    EXPECT_TRUE(vertices.empty());
}

} // namespace
} // namespace Vorel::polyline_detail

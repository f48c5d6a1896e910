/*
 * Checks the mapping between logical window coordinates and Vulkan's normalised device range of -1
 * to 1, in both directions, and what a window of zero width yields.
 */
#include "renderer/CoordinateTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vorel {
namespace {

glm::vec2 apply(const glm::mat4& m, float x, float y) {
    const glm::vec4 p = m * glm::vec4(x, y, 0.0f, 1.0f);
    return {p.x, p.y};
}

TEST(CoordinateTransformTest, MapsTheWindowCornersAndCentre) {
    const glm::mat4 m = CoordinateTransform::createLogicalToNDCTransform(800, 600);
    EXPECT_EQ(apply(m, 0, 0), glm::vec2(-1, -1));
    EXPECT_EQ(apply(m, 800, 600), glm::vec2(1, 1));
    EXPECT_EQ(apply(m, 400, 300), glm::vec2(0, 0));
    // 200 of 800 gives 2 * 0.25 - 1 = -0.5, and 450 of 600 gives 0.5; y is not flipped.
    EXPECT_EQ(CoordinateTransform::logicalToNDC({200, 450}, 800, 600), glm::vec2(-0.5f, 0.5f));
    EXPECT_EQ(CoordinateTransform::ndcToLogical({0, 0}, 800, 600), glm::vec2(400, 300));
    EXPECT_EQ(CoordinateTransform::ndcToLogical({-0.5f, 0.5f}, 800, 600), glm::vec2(200, 450));
}

TEST(CoordinateTransformTest, ZeroSizeGivesInfiniteScaleAndNaNBesideIt) {
    const glm::mat4 m = CoordinateTransform::createLogicalToNDCTransform(0, 600);
    EXPECT_TRUE(std::isinf(m[0][0]));
    // Infinity times zero is NaN, while the height's column stays finite.
    EXPECT_TRUE(std::isnan(m[0][1]));
    EXPECT_EQ(m[1][1], 2.0f / 600.0f);
}

} // namespace
} // namespace Vorel

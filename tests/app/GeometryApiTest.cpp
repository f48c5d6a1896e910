#include "app/tesk_geometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(GeometryApi, BearingInDegreesClockwiseFromNorth) {
    const struct {
        TeskPoint a, b;
        float bearing;
        float bearingTo;
    } cases[] = {
        {{0, 0}, {1, 0}, 90, 270},   {{0, 0}, {0, 1}, 180, 0}, {{0, 0}, {-1, 0}, 270, 90},
        {{0, 0}, {0, -1}, 0, 180},   {{2, 2}, {2, 2}, 0, 0},   {{0, 0}, {1, -1}, 45, 225},
        {{nan, 5}, {1, 0}, 90, 270}, {{0, 0}, {0, nan}, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(tesk_geometry_bearing(c.a, c.b), c.bearing) << c.b.x << "," << c.b.y;
        EXPECT_FLOAT_EQ(tesk_geometry_bearing_to(c.a, c.b), c.bearingTo) << c.b.x << "," << c.b.y;
    }
}

TEST(GeometryApi, BearingOfQuarterTurnsIsExact) {
    EXPECT_EQ(tesk_geometry_bearing({0, 0}, {1, 0}), 90.0f);
    EXPECT_EQ(tesk_geometry_bearing_to({0, 0}, {1, 0}), 270.0f);
}

TEST(GeometryApi, DistanceTreatsNanPointsAsOrigin) {
    const struct {
        TeskPoint a, b;
        float expected;
    } cases[] = {
        {{0, 0}, {3, 4}, 5}, {{3, 4}, {0, 0}, 5},     {{nan, 4}, {3, 4}, 5},
        {{1, 1}, {1, 1}, 0}, {{0, 0}, {inf, 0}, inf},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tesk_geometry_distance(c.a, c.b), c.expected) << c.a.x << "," << c.a.y;
    }
}

} // namespace

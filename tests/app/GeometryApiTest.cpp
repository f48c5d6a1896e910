/*
 * Checks bearings and distances between two points, mostly through the C functions and once
 * through Point itself. The tables cover the axis directions, coinciding points, NaN coordinates
 * and results too large for a float.
 */
#include "app/Point.h"
#include "app/tesk_geometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The y axis points down, so (0, 1) lies south of the origin at 180 degrees. Coinciding points
// give 0. A NaN in one coordinate turns the whole point into the origin: (NaN, 5) to (1, 0) is 90,
// while replacing only x would give about 11.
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

// EXPECT_FLOAT_EQ tolerates a few units of rounding, so exact results need their own check.
TEST(GeometryApi, BearingOfQuarterTurnsIsExact) {
    EXPECT_EQ(tesk_geometry_bearing({0, 0}, {1, 0}), 90.0f);
    EXPECT_EQ(tesk_geometry_bearing_to({0, 0}, {1, 0}), 270.0f);
}

TEST(GeometryApi, BearingJustWestOfNorthStaysBelowAFullTurn) {
    // A tiny negative angle plus a full turn rounds up to 360 degrees in float
    // (and to 2 pi in double for the tiniest ones): north again.
    const TeskPoint origin{0, 0};
    for (const TeskPoint towards : {TeskPoint{-1e-9f, -1}, TeskPoint{-1e-30f, -1},
                                    TeskPoint{-1e-5f, -1e4f}, TeskPoint{-1e-3f, -1}}) {
        const float bearing = tesk_geometry_bearing(origin, towards);
        EXPECT_GE(bearing, 0.0f) << towards.x << "," << towards.y;
        EXPECT_LT(bearing, 360.0f) << towards.x << "," << towards.y;
    }
    // Checks the angle before it is converted to degrees.
    EXPECT_LT(Point(0, 0).bearing(Point(-1e-30f, -1)).value, Angle::fullTurn);
}

TEST(GeometryApi, DistanceTreatsNanPointsAsOrigin) {
    const struct {
        TeskPoint a, b;
        float expected;
    } cases[] = {
        {{0, 0}, {3, 4}, 5},
        {{3, 4}, {0, 0}, 5},
        {{nan, 4}, {3, 4}, 5},
        {{1, 1}, {1, 1}, 0},
        {{0, 0}, {inf, 0}, inf},
        // Farther apart than the largest float: infinitely far.
        {{-3e38f, 0}, {3e38f, 0}, inf},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tesk_geometry_distance(c.a, c.b), c.expected) << c.a.x << "," << c.a.y;
    }
}

} // namespace

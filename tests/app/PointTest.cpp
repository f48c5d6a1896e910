/*
 * Pins down the numeric behaviour of Point and Angle: arithmetic, bearings, rotation,
 * interpolation, clipping, line projection, path thinning and text output. Most tests walk a table
 * of inputs and expected values. Point results usually pass through xy, which turns them into a
 * pair of floats that gtest can compare exactly and print. Two rules recur: a point result with a
 * NaN in either component becomes the origin, while infinities pass. Because the two-argument
 * constructor applies that rule too, raw NaN points have to come from unvalidated.
 */
#include "app/Point.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr double pi = std::numbers::pi;

using XY = std::pair<float, float>;
// Pair equality is float equality, so -0 matches 0 and a NaN matches nothing, not even another
// NaN.
XY xy(const Point& p) {
    return {p.x, p.y};
}

// A point that skipped validation, as raw data could hold.
Point unvalidated(float x, float y) {
    // Assigning the fields one by one goes around the two-argument constructor, which would turn a
    // NaN point into the origin.
    Point p;
    p.x = x;
    p.y = y;
    return p;
}

TEST(PointNamed, DirectionsAndTheirOrder) {
    EXPECT_EQ(xy(Point::North), XY(0, -1));
    EXPECT_EQ(xy(Point::SouthEast), XY(1, 1));
    // Straight directions come first and diagonals last, because Cardinal4 is checked against the
    // first entries of the same list.
    const std::vector<XY> cardinal8{{0, -1},  {0, 1},  {-1, 0}, {1, 0},
                                    {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (std::size_t i = 0; i < cardinal8.size(); ++i) {
        EXPECT_EQ(xy(Point::Cardinal8[i]), cardinal8[i]) << i;
        if (i < Point::Cardinal4.size()) {
            EXPECT_EQ(xy(Point::Cardinal4[i]), cardinal8[i]) << i;
        }
    }
}

TEST(PointValidate, NanBecomesOriginInfinityPasses) {
    // One NaN clears both components: (nan, 3) becomes (0, 0), not (0, 3).
    const struct {
        float x, y;
        XY expected;
    } cases[] = {{nan, 3, {0, 0}},   {3, nan, {0, 0}},         {nan, nan, {0, 0}},
                 {inf, 3, {inf, 3}}, {-inf, inf, {-inf, inf}}, {1.5f, -2, {1.5f, -2}}};
    for (const auto& c : cases) {
        Point p = unvalidated(c.x, c.y);
        p.validate();
        EXPECT_EQ(xy(p), c.expected) << c.x << "," << c.y;
        EXPECT_EQ(xy(Point(c.x, c.y)), c.expected) << "constructor " << c.x << "," << c.y;
    }
}

// The special cases show that validation acts on the whole result. (1, inf) + (1, -inf) has a
// valid x of 2, but y is NaN, so both become 0. Likewise (0, 2) / 0 gives (NaN, inf) and ends as
// the origin, while (1, -2) / 0 holds no NaN and stays (inf, -inf).
TEST(PointArithmetic, ResultsAreValidated) {
    const struct {
        const char* name;
        Point result;
        XY expected;
    } cases[] = {
        {"sum", Point(1, 2) + Point(3, 4), {4, 6}},
        {"difference", Point(5, 7) - Point(1, 2), {4, 5}},
        {"product", Point(2, 3) * Point(4, -5), {8, -15}},
        {"scaled", Point(2, 3) * 0.5f, {1, 1.5f}},
        {"divided", Point(4, -6) / 2.0f, {2, -3}},
        {"inf - inf", Point(inf, 1) - Point(inf, 1), {0, 0}},
        {"inf + -inf", Point(1, inf) + Point(1, -inf), {0, 0}},
        {"0 * inf", Point(0, 1) * inf, {0, 0}},
        {"0 * inf per component", Point(0, 1) * Point(inf, 1), {0, 0}},
        {"x / 0", Point(1, -2) / 0.0f, {inf, -inf}},
        {"0 / 0", Point(0, 2) / 0.0f, {0, 0}},
        {"min", Point::min(Point(1, 5), Point(3, 2)), {1, 2}},
        {"max", Point::max(Point(1, 5), Point(3, 2)), {3, 5}},
        {"abs", Point(-1.5f, 2).abs(), {1.5f, 2}},
        {"abs of -inf", Point(-inf, -0.0f).abs(), {inf, 0}},
        {"zero",
         [] {
             // zero() changes the point in place, so the lambda supplies the changed point as a
             // table value.
             Point p(3, 4);
             p.zero();
             return p;
         }(),
         {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xy(c.result), c.expected) << c.name;
    }
}

// A NaN in a raw point survives only where the comparison keeps it; the
// result then turns into the origin.
TEST(PointMinMax, RawNanPointsKeepTheComparisonOrder) {
    const Point raw = unvalidated(nan, 1);
    const Point five(5, 5);
    // Ordering comparisons with NaN are false, and the first argument then stays. In min(raw,
    // five) x stays NaN and the result collapses to the origin; in min(five, raw) x stays 5 and y
    // becomes 1. Swapping the arguments of min or max therefore changes the outcome.
    EXPECT_EQ(xy(Point::min(raw, five)), XY(0, 0));
    EXPECT_EQ(xy(Point::min(five, raw)), XY(5, 1));
    EXPECT_EQ(xy(Point::max(raw, five)), XY(0, 0));
    EXPECT_EQ(xy(Point::max(five, raw)), XY(5, 5));
}

// The y axis points down, so north is (0, -1). From (5, 5) to (4, 6) is one left and one down,
// which is south-west: 225 degrees or 5 * pi / 4. Equal points give 0.
TEST(PointBearing, ClockwiseFromNorth) {
    const struct {
        Point from, to;
        double expected;
    } cases[] = {
        {{0, 0}, {0, -1}, 0},          {{0, 0}, {1, 0}, pi / 2}, {{0, 0}, {0, 1}, pi},
        {{0, 0}, {-1, 0}, 3 * pi / 2}, {{0, 0}, {0, 0}, 0},      {{0, 0}, {1, -1}, pi / 4},
        {{5, 5}, {4, 6}, 5 * pi / 4},  {{-2, 3}, {-2, 3}, 0},
    };
    for (const auto& c : cases) {
        const Angle bearing = c.from.bearing(c.to);
        EXPECT_NEAR(bearing.value, c.expected, 1e-6) << std::string(c.to);
        EXPECT_EQ(bearing.tag, 1);
        // The range is half open: west has to come out as 3 * pi / 2, not as -pi / 2, and a full
        // turn as 0.
        EXPECT_GE(bearing.value, 0.0);
        EXPECT_LT(bearing.value, 2 * pi);
        EXPECT_EQ(c.from.bearingTo(c.to).value, bearing.value);
    }
}

// Both points act as directions from the origin, so their lengths do not matter: (2, 0) and (5, 0)
// count as the same direction. Equal directions give 2 * pi rather than 0, the opposite end of the
// turn from bearing. From east (1, 0) to north (0, -1) is a quarter turn.
TEST(PointBetween, CounterClockwiseOnScreenInHalfOpenTurn) {
    const struct {
        Point a, b;
        double expected;
    } cases[] = {
        {{1, 0}, {1, 0}, 2 * pi}, {{1, 0}, {0, 1}, 3 * pi / 2}, {{1, 0}, {0, -1}, pi / 2},
        {{1, 0}, {-1, 0}, pi},    {{2, 0}, {5, 0}, 2 * pi},     {{0, -1}, {-1, 0}, pi / 2},
    };
    for (const auto& c : cases) {
        const Angle angle = c.a.between(c.b);
        EXPECT_NEAR(angle.value, c.expected, 1e-12) << std::string(c.a) << std::string(c.b);
        EXPECT_EQ(angle.tag, 1);
    }
}

TEST(PointScalars, DistanceDotLength) {
    EXPECT_EQ(Point(0, 0).to(Point(3, 4)), 5.0);
    EXPECT_EQ(Point(1, 2).dot(Point(3, -4)), -5.0);
    EXPECT_EQ(Point(-3, 4).length(), 5.0f);
    EXPECT_EQ(Point(0, 0).to(Point(inf, 0)), std::numeric_limits<double>::infinity());
}

TEST(PointScalars, AreNotValidated) {
    const Point raw = unvalidated(nan, 4);
    // A scalar has no origin to fall back on, so the NaN comes through and callers holding raw
    // points must expect it.
    EXPECT_TRUE(std::isnan(raw.to(Point(0, 0))));
    EXPECT_TRUE(std::isnan(raw.length()));
    EXPECT_TRUE(std::isnan(Point(0, 0).bearing(raw).value));
}

// The distance from (1, 1) to (4, 5) is exactly 5, so radius 5 is already outside.
TEST(PointWithin, StrictlyInsideTheRadius) {
    const struct {
        double radius;
        bool expected;
    } cases[] = {{5.0, false}, {5.000001, true}, {4.999999, false}, {0.0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Point(1, 1).within(Point(4, 5), c.radius), c.expected) << c.radius;
    }
    EXPECT_TRUE(Point(1, 1).within(Point(1, 1), 1e-9));
}

TEST(PointRotate, TurnsClockwiseOnScreen) {
    const Point turned = Point(1, 0).rotate(Angle{0, pi / 2});
    // The cosine of the double nearest pi / 2 is tiny but not zero. EXPECT_FLOAT_EQ scales its
    // tolerance with the value and would be far too strict around 0, hence the absolute bound.
    EXPECT_NEAR(turned.x, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(turned.y, 1.0f);
    EXPECT_EQ(xy(Point(3, -2).rotate(Angle{1, 0.0})), XY(3, -2));
    const Point half = Point(2, 1).rotate(Angle{0, pi});
    EXPECT_FLOAT_EQ(half.x, -2.0f);
    EXPECT_FLOAT_EQ(half.y, -1.0f);
}

// At 0.25, x is 0 + 4 * 0.25 = 1 and y is 8 - 8 * 0.25 = 6. The factor is not clamped: 1.5 runs
// past b to (6, -4).
TEST(PointLerp, AllFormsInterpolateAndValidate) {
    const Point a(0, 8);
    const Point b(4, 0);
    EXPECT_EQ(xy(a.lerp(b, 0.25f)), XY(1, 6));
    EXPECT_EQ(xy(a.lerp(b, 0.25)), XY(1, 6));
    EXPECT_EQ(xy(Point::lerp(a, b, 0.25f)), XY(1, 6));
    EXPECT_EQ(xy(a.lerp(b, 1.5)), XY(6, -4));
    // inf - inf is NaN: the whole result becomes the origin.
    EXPECT_EQ(xy(Point(inf, 1).lerp(Point(inf, 3), 0.5f)), XY(0, 0));
    EXPECT_EQ(xy(Point(inf, 1).lerp(Point(inf, 3), 0.5)), XY(0, 0));
}

TEST(PointAroundZero, SubtractsValidatedHalfSize) {
    EXPECT_EQ(xy(Point(10, 10).aroundZero(Point(4, 6))), XY(8, 7));
    // The NaN size turns into the origin before the subtraction, so nothing is taken off.
    // Validating just the final result would give (0, 0) instead.
    EXPECT_EQ(xy(Point(10, 10).aroundZero(unvalidated(nan, 6))), XY(10, 10));
}

TEST(PointRandom, ScalesBothCoordinatesByOneFactorInUnitRange) {
    std::srand(7);
    for (int i = 0; i < 100; ++i) {
        const Point scaled = Point(1, 4).random();
        EXPECT_GE(scaled.x, 0.0f);
        EXPECT_LE(scaled.x, 1.0f);
        // Exact equality holds because multiplying by 4 changes only the exponent. Separate
        // factors for x and y would break the ratio.
        EXPECT_EQ(scaled.y, 4 * scaled.x);
    }
}

// The divisor is f * f, so its sign drops out: (9, -18) with f = -3 is divided by 9. With f = 0,
// (1, 2) goes to infinity, but (0, 2) contains 0 / 0 and becomes the origin.
TEST(PointInvSquare, DividesBySquareWithInfinityPassing) {
    const struct {
        Point p;
        float f;
        XY expected;
    } cases[] = {
        {{4, 8}, 2, {1, 2}}, {{1, 2}, 0, {inf, inf}}, {{0, 2}, 0, {0, 0}}, {{9, -18}, -3, {1, -2}}};
    for (const auto& c : cases) {
        EXPECT_EQ(xy(c.p.invSquare(c.f)), c.expected) << std::string(c.p) << " f=" << c.f;
    }
}

// Limits apply on both sides of zero, and a single argument serves both components. A NaN limit
// leaves its component unclamped, whereas a NaN in the point itself gives the origin.
TEST(PointClip, ClampsEachComponentToItsLimit) {
    const struct {
        Point clipped;
        XY expected;
    } cases[] = {
        {Point(5, -4).clip(2, 3), {2, -3}},  {Point(-5, 4).clip(2, 3), {-2, 3}},
        {Point(1, -2).clip(2, 3), {1, -2}},  {Point(-5, 0.5f).clip(1), {-1, 0.5f}},
        {Point(inf, -inf).clip(7), {7, -7}}, {unvalidated(nan, 1).clip(2, 3), {0, 0}},
        {Point(1, 2).clip(nan, 3), {1, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xy(c.clipped), c.expected);
    }
}

TEST(PointDirectionTo, UnitVectorOrOriginForSamePoint) {
    EXPECT_EQ(xy(Point(2, 3).directionTo(Point(2, 3))), XY(0, 0));
    EXPECT_EQ(xy(Point(0, 0).directionTo(Point(3, 4))), XY(0.6f, 0.8f));
    EXPECT_EQ(xy(Point(1, 1).directionTo(Point(1, -4))), XY(0, -1));
}

// In the oblique case the line direction is (2, 1) and the projection factor is (-1 * 2 - 1 * 1) /
// 5 = -0.6, so the foot is (1 - 1.2, 1 - 0.6). Factors outside 0 to 1 are allowed, since the line
// does not end at a or b.
TEST(PointClosestPointOnLine, ProjectsOntoInfiniteLine) {
    const struct {
        const char* name;
        Point p, a, b;
        XY expected;
    } cases[] = {
        {"oblique", {0, 0}, {1, 1}, {3, 2}, {-0.2f, 0.4f}},
        {"vertical", {0, 0}, {4, 1}, {4, 9}, {4, 0}},
        {"horizontal", {2, 7}, {-1, 3}, {5, 3}, {2, 3}},
        {"beyond the segment", {10, 0}, {0, 0}, {1, 1}, {5, 5}},
        {"on the line", {2, 2}, {0, 0}, {1, 1}, {2, 2}},
    };
    for (const auto& c : cases) {
        const Point foot = c.p.closestPointOnLine(c.a, c.b);
        EXPECT_FLOAT_EQ(foot.x, c.expected.first) << c.name;
        EXPECT_FLOAT_EQ(foot.y, c.expected.second) << c.name;
    }
}

// Steps of 10 whose bearing turns by 0.3 degrees per step, starting at
// 90.15 degrees (east), never near a whole degree.
std::vector<Point> gentleCurve() {
    std::vector<Point> path{{0, 0}};
    for (int i = 0; i < 9; ++i) {
        const double radians = (90.15 + 0.3 * i) / Angle::degreesPerRadian;
        // Both new coordinates are computed from this reference before emplace_back runs; once the
        // vector grows, the reference may dangle.
        const Point& last = path.back();
        path.emplace_back(static_cast<float>(last.x + 10 * std::sin(radians)),
                          static_cast<float>(last.y - 10 * std::cos(radians)));
    }
    return path;
}

// A middle point stays where the whole-degree bearing changes. Along the curve the bearings run
// 90.15, 90.45, 90.75, 91.05, so the whole part first changes at the step leaving curve[3]. No
// single step turns by a full degree, so testing the raw difference between neighbouring steps
// would leave just the two ends.
TEST(PointRefinePath, KeepsEndsAndWholeDegreeTurns) {
    const std::vector<Point> curve = gentleCurve();
    const struct {
        const char* name;
        std::vector<Point> path;
        std::vector<Point> expected;
    } cases[] = {
        {"empty", {}, {}},
        {"one point", {{3, 4}}, {{3, 4}}},
        {"two points", {{0, 0}, {10, 0}}, {{0, 0}, {10, 0}}},
        {"straight", {{0, 0}, {5, 0}, {10, 0}}, {{0, 0}, {10, 0}}},
        {"corner", {{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}},
        {"straight then corner",
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {3, 5}, {3, 8}},
         {{0, 0}, {3, 3}, {3, 8}}},
        // The turn is measured from the start of each run: kept where the
        // bearing reaches 91.05 and 92.25 degrees.
        {"gentle curve", curve, {curve[0], curve[3], curve[7], curve[9]}},
    };
    for (const auto& c : cases) {
        const std::vector<Point> refined = Point::refinePath(c.path);
        // A size mismatch must stop the test here, because the loop below indexes both vectors.
        ASSERT_EQ(refined.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < refined.size(); ++i) {
            EXPECT_EQ(xy(refined[i]), xy(c.expected[i])) << c.name << " #" << i;
        }
    }
}

// Zeros are trimmed only after the decimal point, so 100 keeps its own. A value that rounds to
// zero, such as -0.0004, loses its minus sign.
TEST(PointString, ThreeDecimalsTrimmedWithoutMinusZero) {
    const struct {
        Point p;
        const char* expected;
    } cases[] = {
        {{1.5f, -2}, "(X: 1.5 Y: -2)"},
        {{0.12345f, 10}, "(X: 0.123 Y: 10)"},
        {{-0.0001f, 0}, "(X: 0 Y: 0)"},
        {{1.25f, -0.0004f}, "(X: 1.25 Y: 0)"},
        {{100, 2.5f}, "(X: 100 Y: 2.5)"},
        {{-0.0f, 0.0005f}, "(X: 0 Y: 0.001)"},
        {{-1234567, 0.1f}, "(X: -1234567 Y: 0.1)"},
        {{inf, -inf}, "(X: inf Y: -inf)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(c.p), c.expected);
    }
    EXPECT_EQ(std::string(unvalidated(nan, 1)).find("(X: "), 0u);
    // Some C libraries print a NaN with a sign, so only the text around that spot is fixed.
    EXPECT_NE(std::string(unvalidated(nan, 1)).find("nan Y: 1)"), std::string::npos);
}

TEST(AngleDegrees, ConvertsWithTheFixedFactor) {
    const Angle right = Angle::fromDegrees(90, 1);
    EXPECT_EQ(right.tag, 1);
    EXPECT_DOUBLE_EQ(right.value, pi / 2);
    EXPECT_EQ(right.degrees(), 90.0f);
    // Angles beyond a full turn are kept as they are, not wrapped.
    EXPECT_EQ(Angle::fromDegrees(-450, 0).degrees(), -450.0f);
}

} // namespace

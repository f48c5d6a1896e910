/*
 * Checks how ParticleEmitter repairs unusable settings and what its curves and birth shapes
 * compute. The validation tests fill a ParticleEmitterConfig with bad numbers, pass it through
 * validateConfig and compare the returned configuration field by field. The curve and shape tests
 * skip validation and call evaluate and sampleShape directly, handing in fixed numbers where a
 * random draw would go, so that the results can be worked out by hand. Larger tests run over a
 * table of cases and print a label on failure; no state passes from one test to another.
 */
#include "scene/ParticleEmitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace ParticleEmitterValidationTest {

using Vorel::ParticleEmitter;
using Vorel::ParticleEmitterConfig;

// NaN compares unequal to everything, itself included, so it serves only as an input here; the
// expectations name the finite value that replaces it.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
// Two pi as a float, in radians. The comparisons with it are exact, so the limit used by
// validateConfig has to round to this same float.
constexpr float fullTurn = 6.2831855f;

// One input range and the two results it must give: the same pair goes into a lifetime, which has
// a positive lower limit, and into a rotation, which may be zero or negative.
struct RangeCase {
    Vorel::ParticleRange given;
    Vorel::ParticleRange lifetime;
    Vorel::ParticleRange rotation;
};

// The rows fix the order of the repairs. A minimum that is not finite becomes 0, a maximum that is
// not finite takes the minimum, then the pair is swapped if reversed, and lifetimes are raised to
// 0.0001 last. So {2, inf} gives {2, 2} and not {0, 2}, while {nan, 3} gives {0, 3} as a rotation
// and {0.0001, 3} as a lifetime.
TEST(ParticleValidation, RangesAreOrderedAndFloored) {
    const std::vector<RangeCase> cases{
        {{0, 0}, {0.0001f, 0.0001f}, {0, 0}},
        {{5, 2}, {2, 5}, {2, 5}},
        {{nan, 3}, {0.0001f, 3}, {0, 3}},
        {{2, inf}, {2, 2}, {2, 2}},
        {{inf, -inf}, {0.0001f, 0.0001f}, {0, 0}},
        {{-4, -1}, {0.0001f, 0.0001f}, {-4, -1}},
    };
    for (const RangeCase& each : cases) {
        ParticleEmitterConfig config;
        config.lifetime = each.given;
        config.initialRotation = each.given;
        const ParticleEmitterConfig valid = ParticleEmitter::validateConfig(config);
        // Built from the input, because the loop shares its expectations between rows and a bare
        // mismatch would not tell which row failed.
        const std::string label = std::to_string(each.given.min) + ", " + std::to_string(each.given.max);
        EXPECT_EQ(valid.lifetime.min, each.lifetime.min) << label;
        EXPECT_EQ(valid.lifetime.max, each.lifetime.max) << label;
        EXPECT_EQ(valid.initialRotation.min, each.rotation.min) << label;
        EXPECT_EQ(valid.initialRotation.max, each.rotation.max) << label;
    }
}

// One unusable setting each, and what it becomes.
struct FieldCase {
    const char* name;
    // Changes a default configuration in place. Leaving the other fields at their defaults ties a
    // failure to this one setting.
    std::function<void(ParticleEmitterConfig&)> spoil;
    // Returns whether the validated configuration holds the replacement. A predicate lets one
    // table cover floats, integers, vectors and comparisons with a tolerance.
    std::function<bool(const ParticleEmitterConfig&)> mended;
};

// Several rows mark a boundary that is easy to move by accident. A direction of {3e38, 3e38} must
// still normalise although its squared length overflows a float. An arc start of 20 is kept
// although it exceeds a full turn, while an arc angle of 10 is cut to one. Colour channels may
// exceed 1 but alpha may not, so {2, -1, nan, 1.5} becomes {2, 0, 0, 1}. A noise frequency of 0
// rises to 1e-6, but NaN becomes 0.05.
TEST(ParticleValidation, UnusableFieldsGetUsableValues) {
    const std::vector<FieldCase> cases{
        {"rate NaN", [](auto& c) { c.rate = nan; }, [](const auto& c) { return c.rate == 0.0f; }},
        {"rate negative", [](auto& c) { c.rate = -3; }, [](const auto& c) { return c.rate == 0.0f; }},
        {"cone too wide", [](auto& c) { c.coneAngle = 9; }, [](const auto& c) { return c.coneAngle == fullTurn; }},
        {"direction zero", [](auto& c) { c.direction = {0, 0}; },
         [](const auto& c) { return c.direction.x == 0.0f && c.direction.y == -1.0f; }},
        {"direction NaN", [](auto& c) { c.direction = {nan, 1}; },
         [](const auto& c) { return c.direction.x == 0.0f && c.direction.y == -1.0f; }},
        {"direction (3, 4)", [](auto& c) { c.direction = {3, 4}; },
         [](const auto& c) { return std::abs(c.direction.x - 0.6f) < 1e-6f && std::abs(c.direction.y - 0.8f) < 1e-6f; }},
        {"direction huge", [](auto& c) { c.direction = {3e38f, 3e38f}; },
         [](const auto& c) { return std::abs(c.direction.x - 0.70710677f) < 1e-6f && c.direction.x == c.direction.y; }},
        {"shape type 7", [](auto& c) { c.shape.type = 7; }, [](const auto& c) { return c.shape.type == 0u; }},
        {"direction mode 9", [](auto& c) { c.shape.directionMode = 9; },
         [](const auto& c) { return c.shape.directionMode == 0u; }},
        {"arc NaN", [](auto& c) { c.shape.arcAngle = nan; }, [](const auto& c) { return c.shape.arcAngle == fullTurn; }},
        {"arc 10", [](auto& c) { c.shape.arcAngle = 10; }, [](const auto& c) { return c.shape.arcAngle == fullTurn; }},
        {"arc start kept", [](auto& c) { c.shape.arcStart = 20; }, [](const auto& c) { return c.shape.arcStart == 20.0f; }},
        {"negative size", [](auto& c) { c.shape.size = {-1, nan}; },
         [](const auto& c) { return c.shape.size.x == 0.0f && c.shape.size.y == 0.0f; }},
        {"inner radius", [](auto& c) { c.shape.innerRadius = 3; }, [](const auto& c) { return c.shape.innerRadius == 1.0f; }},
        {"colour", [](auto& c) { c.startColourMin = {2, -1, nan, 1.5f}; },
         [](const auto& c) { return c.startColourMin == glm::vec4(2, 0, 0, 1); }},
        {"jitter order", [](auto& c) {
             // Each axis is ordered by itself: x holds 3 and 1 and is swapped, while y holds NaN
             // and -2.
             c.velocityJitterMin.x = 3;
             c.velocityJitterMin.y = nan;
             c.velocityJitterMax = {1, -2};
         },
         [](const auto& c) {
             // On y the NaN becomes 0 before the ordering, so 0 and -2 end up as minimum -2 and
             // maximum 0.
             return c.velocityJitterMin.x == 1.0f && c.velocityJitterMax.x == 3.0f && c.velocityJitterMin.y == -2.0f &&
                    c.velocityJitterMax.y == 0.0f;
         }},
        {"frequency 0", [](auto& c) { c.noiseFrequency = 0; }, [](const auto& c) { return c.noiseFrequency == 1e-6f; }},
        {"frequency NaN", [](auto& c) { c.noiseFrequency = nan; }, [](const auto& c) { return c.noiseFrequency == 0.05f; }},
        {"octaves 0", [](auto& c) { c.noiseOctaves = 0; }, [](const auto& c) { return c.noiseOctaves == 1u; }},
        {"octaves 7", [](auto& c) { c.noiseOctaves = 7; }, [](const auto& c) { return c.noiseOctaves == 4u; }},
    };
    for (const FieldCase& each : cases) {
        // A fresh configuration for each row keeps one spoiled field from leaking into the next.
        ParticleEmitterConfig config;
        each.spoil(config);
        EXPECT_TRUE(each.mended(ParticleEmitter::validateConfig(config))) << each.name;
    }
}

// A divided direction is rounded to floats: validating it again must not
// move it by a bit.
TEST(ParticleValidation, ValidatingAValidConfigurationChangesNothing) {
    // {3, 4} divides to 0.6 and 0.8, which floats cannot hold exactly, so its length is 1 only
    // within rounding. {1, 0} is exact from the start.
    const Point directions[] = {{95.62936401367188f, -54.56261444091797f}, {3, 4}, {-0.25f, 7}, {1, 0}};
    for (const Point& direction : directions) {
        ParticleEmitterConfig config;
        config.direction = direction;
        const ParticleEmitterConfig valid = ParticleEmitter::validateConfig(config);
        const ParticleEmitterConfig again = ParticleEmitter::validateConfig(valid);
        // Exact equality is intended: a tolerance would hide the drift of a last bit that this
        // test looks for.
        EXPECT_EQ(again.direction.x, valid.direction.x) << direction.x << " " << direction.y;
        EXPECT_EQ(again.direction.y, valid.direction.y) << direction.x << " " << direction.y;
    }
}

// Covers counts outside 1 to 4, key times outside 0 to 1 and values that are NaN. The replacement
// for a NaN value depends on the curve: 1 for size, 0 for drag.
TEST(ParticleValidation, CurveKeysAreCountedClampedAndSortedStably) {
    ParticleEmitterConfig config;
    config.sizeOverLifetime.minimumKeyCount = 0;
    config.sizeOverLifetime.minimumKeys[0] = {nan, nan};
    config.sizeOverLifetime.maximumKeyCount = 9;
    // Two keys share the time 0.8, and the last one has a time below 0 that is clamped. The values
    // tell the keys apart after sorting.
    config.sizeOverLifetime.maximumKeys = {{{0.8f, 1}, {0.2f, 2}, {0.8f, 3}, {-1, 4}}};
    config.dragOverLifetime.minimumKeys[0].value = nan;
    config.colourOverLifetime.maximumKeyCount = 2;
    config.colourOverLifetime.maximumKeys[1] = {7, glm::vec4(nan, 2, -1, 3)};
    const ParticleEmitterConfig valid = ParticleEmitter::validateConfig(config);
    const Vorel::ParticleValue& size = valid.sizeOverLifetime;
    EXPECT_EQ(size.minimumKeyCount, 1u);
    EXPECT_EQ(size.minimumKeys[0].time, 0.0f);
    EXPECT_EQ(size.minimumKeys[0].value, 1.0f);
    EXPECT_EQ(size.maximumKeyCount, 4u);
    const std::vector<float> values{size.maximumKeys[0].value, size.maximumKeys[1].value, size.maximumKeys[2].value,
                                    size.maximumKeys[3].value};
    // Sorted by time the keys are 0, 0.2, 0.8 and 0.8. Value 1 stays ahead of value 3 because
    // equal times keep their given order.
    EXPECT_EQ(values, (std::vector<float>{4, 2, 1, 3}));
    EXPECT_EQ(size.maximumKeys[0].time, 0.0f);
    EXPECT_EQ(valid.dragOverLifetime.minimumKeys[0].value, 0.0f);
    EXPECT_EQ(valid.colourOverLifetime.maximumKeys[1].time, 1.0f);
    EXPECT_EQ(valid.colourOverLifetime.maximumKeys[1].colour, glm::vec4(0, 2, 0, 1));
    // Repairing the keys must not switch on a curve that was left disabled.
    EXPECT_FALSE(size.enabled);
}

// A position t along the curve, the number that blends from the minimum curve at 0 to the maximum
// curve at 1, and the expected value.
struct CurveCase {
    float t;
    float random;
    float expected;
};

TEST(ParticleCurves, EvaluateInterpolatesBetweenKeysAndBlendsTheTwoCurves) {
    Vorel::ParticleValue value;
    value.minimumKeyCount = 3;
    // Only three keys count, so the fourth, with value 100, must never show in a result.
    value.minimumKeys = {{{0.25f, 2}, {0.5f, 4}, {1, 0}, {0, 100}}};
    value.maximumKeyCount = 1;
    value.maximumKeys[0] = {0.5f, 10};
    // At t 0.375 the minimum curve is halfway from 2 to 4, giving 3. At t 0.5 with random 0.5, 4
    // and 10 blend to 7. Outside the keys the nearest end value holds, and a random number of 3 or
    // -1 acts as 1 or 0.
    const std::vector<CurveCase> cases{
        {0, 0, 2}, {0.25f, 0, 2}, {0.375f, 0, 3}, {0.75f, 0, 2}, {1, 0, 0}, {2, 0, 0},
        {0.5f, 1, 10}, {0.5f, 0.5f, 7}, {0.375f, 3, 10}, {-1, -1, 2},
    };
    for (const CurveCase& each : cases) {
        EXPECT_FLOAT_EQ(value.evaluate(each.t, each.random), each.expected) << each.t << " " << each.random;
    }
    Vorel::ParticleGradient gradient;
    // Only the end colour of the minimum gradient changes. Halfway from the default white this
    // gives {0.5, 0.5, 1, 0.5}, and the untouched maximum gradient stays white.
    gradient.minimumKeys[1].colour = glm::vec4(0, 0, 1, 0);
    EXPECT_EQ(gradient.evaluate(0.5f, 0), glm::vec4(0.5f, 0.5f, 1, 0.5f));
    EXPECT_EQ(gradient.evaluate(0.5f, 1), glm::vec4(1));
}

// The three numbers a, b and c stand in for random draws from 0 to 1; position and direction are
// what the shape must make of them.
struct ShapeCase {
    const char* name;
    Vorel::ParticleShapeType type;
    Vorel::ParticleDirectionMode mode;
    float a, b, c;
    Point position;
    Point direction;
};

TEST(ParticleShapes, SampleShapeGivesBirthPositionAndDirection) {
    using T = Vorel::ParticleShapeType;
    using M = Vorel::ParticleDirectionMode;
    // The 4 by 1 box around {10, 20} has a perimeter of 10, so a = 0.25 walks 2.5 along the first
    // side from {8, 19.5} to {10.5, 19.5}. a = 0.95 walks 9.5, past sides of 4, 1 and 4, and ends
    // halfway along the last. Outward at a point has no direction of its own and falls back to the
    // given {0, -1}.
    const std::vector<ShapeCase> cases{
        {"point", T::Point, M::Outward, 0.3f, 0.3f, 0.3f, {10, 20}, {0, -1}},
        {"line", T::Line, M::Vector, 1, 0, 0, {12, 20.5f}, {0, -1}},
        {"line outward", T::Line, M::Outward, 1, 0, 0, {12, 20.5f}, {0.9701425f, 0.24253562f}},
        {"box", T::Box, M::Inward, 0, 1, 0, {8, 20.5f}, {0.9701425f, -0.24253562f}},
        {"box edge first side", T::BoxEdge, M::Vector, 0.25f, 0, 0, {10.5f, 19.5f}, {0, -1}},
        {"box edge second side", T::BoxEdge, M::Vector, 0.5f, 0, 0, {12, 20.5f}, {0, -1}},
        {"box edge last side", T::BoxEdge, M::Vector, 0.95f, 0, 0, {8, 20}, {0, -1}},
        {"ellipse edge", T::EllipseEdge, M::TangentClockwise, 0.25f, 0, 0, {10, 21}, {1, 0}},
        {"ellipse centre", T::Ellipse, M::TangentCounterClockwise, 0, 0, 0, {10, 20}, {0, 1}},
        {"ellipse rim", T::Ellipse, M::Outward, 0.5f, 1, 0.5f, {8, 20}, {-1, 0}},
        {"clamped numbers", T::Box, M::Vector, 5, -5, 0, {12, 19.5f}, {0, -1}},
    };
    for (const ShapeCase& each : cases) {
        Vorel::ParticleShapeConfig shape;
        shape.type = static_cast<std::uint32_t>(each.type);
        shape.directionMode = static_cast<std::uint32_t>(each.mode);
        shape.offset = {10, 20};
        shape.size = {4, 1};
        // Ellipses read size as radii while boxes and lines read it as full extents, so {2, 1}
        // puts the rim at x = 8 for half a turn.
        if (each.type == T::Ellipse || each.type == T::EllipseEdge) {
            shape.size = {2, 1};
        }
        const Vorel::ParticleShapeSample sample = ParticleEmitter::sampleShape(shape, {0, -1}, each.a, each.b, each.c);
        EXPECT_NEAR(sample.position.x, each.position.x, 1e-5f) << each.name;
        EXPECT_NEAR(sample.position.y, each.position.y, 1e-5f) << each.name;
        EXPECT_NEAR(sample.direction.x, each.direction.x, 1e-5f) << each.name;
        EXPECT_NEAR(sample.direction.y, each.direction.y, 1e-5f) << each.name;
    }
}

// Jitter spreads each axis evenly to both sides: b = 1 gives +2 on x and c = 0 gives -4 on y. The
// direction stays as passed in.
TEST(ParticleShapes, PositionJitterUsesTheSecondAndThirdNumbers) {
    Vorel::ParticleShapeConfig shape;
    shape.positionJitter = {2, 4};
    const Vorel::ParticleShapeSample sample = ParticleEmitter::sampleShape(shape, {1, 0}, 0, 1, 0);
    EXPECT_EQ(sample.position.x, 2.0f);
    EXPECT_EQ(sample.position.y, -4.0f);
    EXPECT_EQ(sample.direction.x, 1.0f);
}

} // namespace ParticleEmitterValidationTest

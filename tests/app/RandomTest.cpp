/*
 * Checks the shared random generator behind getInt, getFloat, getAngle and their C counterparts.
 * Where exact values matter, a std::mt19937 with the same seed predicts the draws; elsewhere the
 * tests check bounds, coverage and spread. The generator's state is common to all callers, so the
 * fixture reseeds it before each test, and the number and order of draws within a test matter.
 */
#include "app/Random.h"

#include "app/tesk_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace Utility::Random;

constexpr std::uint32_t testSeed = 20240611;

class RandomTest : public ::testing::Test {
protected:
    void SetUp() override { seed(testSeed); }
};

// Over the full 32-bit range one draw is used as it is, offset by INT32_MIN.
std::int32_t fullRangeValue(std::uint32_t draw) {
    // The unsigned sum wraps, so draw 0 maps to INT32_MIN and draw 0xffffffff to INT32_MAX.
    return static_cast<std::int32_t>(draw + 0x80000000u);
}

TEST_F(RandomTest, SeedFollowsStandardMersenneTwister) {
    std::mt19937 reference(testSeed);
    for (int i = 0; i < 1000; ++i) {
        const auto expected = fullRangeValue(static_cast<std::uint32_t>(reference()));
        ASSERT_EQ(getInt(INT32_MIN, INT32_MAX), expected) << i;
    }
    std::mt19937 floats(7);
    seed(7);
    for (int i = 0; i < 100; ++i) {
        // Each float uses up one draw, scaled by 2^-32: a draw of 0x80000000 gives 0.5.
        ASSERT_EQ(getFloat(0, 1), static_cast<float>(floats()) * 0x1p-32f) << i;
    }
}

TEST_F(RandomTest, GetIntStaysWithinBothBoundsInEitherOrder) {
    const struct {
        std::int32_t a, b;
    } cases[] = {{3, 3},
                 {0, 1},
                 {-5, 10},
                 {10, -5},
                 {1, 0},
                 {INT32_MAX, INT32_MAX - 3},
                 {INT32_MIN + 2, INT32_MIN},
                 {7, -7}};
    for (const auto& c : cases) {
        const std::int32_t low = std::min(c.a, c.b);
        const std::int32_t high = std::max(c.a, c.b);
        std::set<std::int32_t> seen;
        // The widest range here has 16 values, so 2000 draws are ample to hit each of them; the
        // size check below then proves that both bounds can occur.
        for (int i = 0; i < 2000; ++i) {
            const std::int32_t value = getInt(c.a, c.b);
            ASSERT_GE(value, low) << c.a << ".." << c.b;
            ASSERT_LE(value, high) << c.a << ".." << c.b;
            seen.insert(value);
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(high - low) + 1) << c.a << ".." << c.b;
    }
}

TEST_F(RandomTest, GetIntReversedFullRangeWorks) {
    std::mt19937 reference(testSeed);
    EXPECT_EQ(getInt(INT32_MAX, INT32_MIN),
              fullRangeValue(static_cast<std::uint32_t>(reference())));
}

TEST_F(RandomTest, GetIntIsEvenlySpread) {
    std::map<std::int32_t, int> counts;
    for (int i = 0; i < 6000; ++i) {
        ++counts[getInt(-2, 3)];
    }
    ASSERT_EQ(counts.size(), 6u);
    // 6000 draws over 6 values average 1000 each with a standard deviation near 29, so the limits
    // lie about five deviations away.
    for (const auto& [value, count] : counts) {
        EXPECT_GT(count, 850) << value;
        EXPECT_LT(count, 1150) << value;
    }
}

TEST_F(RandomTest, GetFloatStaysBelowUpperBound) {
    // An empty range returns its bound instead of failing.
    EXPECT_EQ(getFloat(1, 1), 1.0f);
    float lowest = 1;
    float highest = 0;
    for (int i = 0; i < 20000; ++i) {
        const float value = getFloat(0, 1);
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    // Also rules out a generator that stays in bounds but covers just part of the range.
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
    for (int i = 0; i < 100; ++i) {
        const float value = getFloat(-3, -1);
        ASSERT_GE(value, -3.0f);
        ASSERT_LT(value, -1.0f);
    }
}

TEST_F(RandomTest, DrawsStayWithinLargeBoundsOfOppositeSign) {
    // Their span overflows a float.
    const struct {
        float a, b;
    } cases[] = {{-3.4e38f, 3.4e38f},
                 {3.4e38f, -3.4e38f},
                 {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max()},
                 {-1e38f, 3e38f}};
    for (const auto& c : cases) {
        for (int i = 0; i < 1000; ++i) {
            const float value = getFloat(c.a, c.b);
            ASSERT_GE(value, std::min(c.a, c.b)) << c.a << ".." << c.b;
            // The upper bound itself is accepted here, unlike in the small ranges above. An
            // overflow to infinity or NaN would fail these checks: 3.4e38 - -3.4e38 is 6.8e38,
            // about twice the largest float.
            ASSERT_LE(value, std::max(c.a, c.b)) << c.a << ".." << c.b;
        }
    }
    for (int i = 0; i < 1000; ++i) {
        const float degrees = tesk_random_get_angle(0, 3e38f);
        ASSERT_GE(degrees, -3e38f);
        ASSERT_LE(degrees, 3e38f);
    }
}

TEST_F(RandomTest, GetFloatDrawThatRoundsToOneIsPulledBelowOne) {
    // The third draw after this seed is 0xffffffb6, which rounds to 2^32 as a float.
    seed(1472677);
    // Two draws are thrown away to reach the third.
    getFloat(0, 1);
    getFloat(0, 1);
    // Floats just below 2^32 are 256 apart and the draw is only 74 below it, so scaling gives
    // exactly 1. The expected value is the largest float under 1.
    EXPECT_EQ(getFloat(0, 1), 0x1.fffffep-1f);
}

TEST_F(RandomTest, GetAngleAddsOffsetWithinSpread) {
    const Angle base{0, 1.25};
    const Angle unchanged = getAngle(base, 0);
    EXPECT_EQ(unchanged.tag, 1);
    EXPECT_EQ(unchanged.value, 1.25);
    // The spread is passed in degrees while Angle holds radians, so 10 becomes about 0.1745. The
    // 1e-7 below allows for rounding.
    const double spread = 10 / Angle::degreesPerRadian;
    for (int i = 0; i < 1000; ++i) {
        const Angle drawn = getAngle(base, 10);
        ASSERT_EQ(drawn.tag, 1);
        ASSERT_GE(drawn.value, base.value - spread - 1e-7);
        ASSERT_LT(drawn.value, base.value + spread + 1e-7);
    }
}

TEST_F(RandomTest, ConcurrentDrawsShareOneSequence) {
    constexpr int threads = 4;
    constexpr int drawsPerThread = 5000;
    std::vector<std::vector<std::int32_t>> drawn(threads);
    {
        // Leaving this block destroys the jthreads, which joins them, so drawn is complete before
        // it is read. Each worker appends only to its own inner vector.
        std::vector<std::jthread> workers;
        for (auto& values : drawn) {
            workers.emplace_back([&values] {
                for (int i = 0; i < drawsPerThread; ++i) {
                    values.push_back(getInt(INT32_MIN, INT32_MAX));
                }
            });
        }
    }
    // Which thread gets which draw is not fixed, so only the collected values are compared. A
    // multiset keeps repeated values, so a draw handed out twice would show.
    std::multiset<std::int32_t> all;
    for (const auto& values : drawn) {
        all.insert(values.begin(), values.end());
    }
    std::mt19937 reference(testSeed);
    std::multiset<std::int32_t> expected;
    for (int i = 0; i < threads * drawsPerThread; ++i) {
        expected.insert(fullRangeValue(static_cast<std::uint32_t>(reference())));
    }
    EXPECT_EQ(all, expected);
}

TEST_F(RandomTest, CFunctionsDrawFromTheSameGenerator) {
    EXPECT_EQ(tesk_random_get_int(3, 3), 3);
    EXPECT_EQ(tesk_random_get_float(1, 1), 1.0f);
    EXPECT_EQ(tesk_random_get_angle(45, 0), 45.0f);
    EXPECT_EQ(tesk_random_get_angle(-90, 0), -90.0f);
    for (int i = 0; i < 200; ++i) {
        const std::int32_t value = tesk_random_get_int(6, 1);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 6);
        const float fraction = tesk_random_get_float(0, 1);
        ASSERT_GE(fraction, 0.0f);
        ASSERT_LT(fraction, 1.0f);
    }
    std::mt19937 reference(99);
    seed(99);
    // Seeding through the C++ function determines what the C function returns, which shows that
    // they share one state.
    EXPECT_EQ(tesk_random_get_int(INT32_MIN, INT32_MAX),
              fullRangeValue(static_cast<std::uint32_t>(reference())));
}

TEST_F(RandomTest, CAngleIsNotWrappedIntoOneTurn) {
    bool aboveFullTurn = false;
    for (int i = 0; i < 1000; ++i) {
        // Results range from 330 to 370. Wrapping would turn 365 into 5 and fail the lower bound.
        const float degrees = tesk_random_get_angle(350, 20);
        ASSERT_GE(degrees, 330.0f);
        ASSERT_LT(degrees, 370.0f);
        aboveFullTurn = aboveFullTurn || degrees > 360.0f;
    }
    EXPECT_TRUE(aboveFullTurn);
}

} // namespace

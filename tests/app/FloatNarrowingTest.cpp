/*
 * Checks that narrowing a double to float gives infinity beyond the float range, keeps values that
 * fit and turns tiny ones into zero.
 */
#include "app/FloatNarrowing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float largest = std::numeric_limits<float>::max();

TEST(FloatNarrowing, BeyondTheFloatRangeIsInfinite) {
    const struct {
        double value;
        float expected;
    } cases[] = {
        {1e300, inf},
        {-1e300, -inf},
        {double{largest} * 1.0000001, inf},
        {double{largest}, largest},
        {-double{largest}, -largest},
        {0.1, 0.1f},
        {-2.5, -2.5f},
        {1e-300, 0.0f},
        {std::numeric_limits<double>::infinity(), inf},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(narrowToFloat(c.value), c.expected) << c.value;
    }
    // NaN compares unequal even to itself, so it cannot be a row in the table above.
    EXPECT_TRUE(std::isnan(narrowToFloat(std::nan(""))));
}

} // namespace

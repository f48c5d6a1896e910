/*
 * Checks the arithmetic that turns a monitor's scale into a buffer scale and a fractional rest,
 * and that finds a scale from an output's mode and logical sizes. Only plain values are used, so
 * no compositor is needed. Unusable sizes must give an empty result and not a made-up scale.
 */
#include "platform/wayland/SurfaceScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The buffer scale is the monitor's rounded up, and the fraction is what is left to multiply by:
// 2.5 gives 3 and 2.5 / 3 = 0.8333.
TEST(SurfaceScale, AMonitorScaleSplitsIntoBufferAndFractionalScale) {
    const struct {
        float monitor;
        int buffer;
        float fractional;
    } cases[] = {
        {0.75f, 1, 0.75f}, {1.0f, 1, 1.0f},   {1.25f, 2, 0.625f}, {1.5f, 2, 0.75f},
        {2.0f, 2, 1.0f},   {2.5f, 3, 0.8333f}, {3.0f, 3, 1.0f},   {7.5f, 8, 0.9375f},
    };
    for (const auto& c : cases) {
        const ScaleSplit split = SurfaceScale::split(c.monitor);
        EXPECT_EQ(split.bufferScale, c.buffer) << c.monitor;
        EXPECT_NEAR(split.fractionalScale, c.fractional, 0.0001) << c.monitor;
    }
}

TEST(SurfaceScale, OnlyFiniteScalesUpToEightAreTaken) {
    for (const double scale : {0.25, 1.0, 8.0}) {
        EXPECT_TRUE(SurfaceScale::plausible(scale)) << scale;
    }
    // NaN needs its own case because every ordered comparison with it is false.
    for (const double scale : {0.0, -1.0, 8.01, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(SurfaceScale::plausible(scale)) << scale;
    }
}

WaylandOutputInfo sized(int width, int height, int logicalWidth, int logicalHeight) {
    WaylandOutputInfo output;
    output.has_mode = true;
    output.width = width;
    output.height = height;
    output.logical_width = logicalWidth;
    output.logical_height = logicalHeight;
    return output;
}

TEST(SurfaceScale, OutputSizesGiveTheExpectedAndTheFallbackScale) {
    const WaylandOutputInfo retina = sized(2880, 1800, 1920, 1200);
    EXPECT_FLOAT_EQ(*SurfaceScale::expected(retina), 1.5f);
    EXPECT_FLOAT_EQ(*SurfaceScale::fallback(retina), 1.5f);
    // 1280 / 426 is 3.005: logical sizes are whole units.
    EXPECT_FLOAT_EQ(*SurfaceScale::fallback(sized(1280, 720, 426, 240)), 3.0f);
    EXPECT_FLOAT_EQ(*SurfaceScale::fallback(sized(1280, 720, 853, 480)), 1.5f);
    // The axes disagree here: 1920 / 1920 is 1 and 1200 / 600 is 2. The expected scale matches the
    // width's ratio, the fallback the mean of both.
    const WaylandOutputInfo uneven = sized(1920, 1200, 1920, 600);
    EXPECT_FLOAT_EQ(*SurfaceScale::expected(uneven), 1.0f);
    EXPECT_FLOAT_EQ(*SurfaceScale::fallback(uneven), 1.5f);
}

TEST(SurfaceScale, OutputsWithoutUsableSizesGiveNoScale) {
    WaylandOutputInfo noMode = sized(1920, 1080, 1920, 1080);
    noMode.has_mode = false;
    // Each entry spoils a usable output in one way. The negative pair shows that signs are checked
    // and not just zeros.
    const WaylandOutputInfo unusable[] = {
        noMode,
        sized(0, 1080, 1920, 1080),
        sized(1920, -1, 1920, 1080),
        sized(1920, 1080, 0, 1080),
        sized(1920, 1080, 1920, 0),
        sized(1920, 1080, -1920, -1080),
        sized(100000, 1080, 10, 1080), // 10000: not a scale any output has
    };
    for (const auto& output : unusable) {
        EXPECT_FALSE(SurfaceScale::expected(output));
        EXPECT_FALSE(SurfaceScale::fallback(output));
    }
}

} // namespace

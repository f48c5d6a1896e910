/*
 * Tests noise by its properties over many points, not against stored values: range, spread,
 * smoothness and dependence on the seed, for four types. The rest pins down the edges of the
 * interface, namely clamped octaves, coordinates that are not finite and the mapping from key
 * numbers to types.
 */
#include "scene/Noise.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vorel {
namespace {

constexpr Noise::Type allTypes[] = {Noise::Type::OpenSimplex2, Noise::Type::Cellular,
                                    Noise::Type::Perlin, Noise::Type::Value};

Noise configured(Noise::Type type, std::int32_t seed, std::int32_t octaves = 3) {
    Noise noise;
    Noise::Settings settings;
    settings.type = type;
    settings.seed = seed;
    settings.frequency = 1.0f;
    settings.octaves = octaves;
    noise.configure(settings);
    return noise;
}

TEST(NoiseTest, EveryTypeStaysInRangeAndVaries) {
    for (const Noise::Type type : allTypes) {
        const Noise noise = configured(type, 7);
        // Low and high start at the opposite ends of the range, so the first sample sets both.
        float low = 1.0f;
        float high = -1.0f;
        for (int i = 0; i < 4000; ++i) {
            // x runs from -700 to about 780, so both signs are covered.
            const float v = noise.sample(static_cast<float>(i) * 0.37f - 700.0f,
                                         static_cast<float>(i % 53) * 0.71f);
            ASSERT_GE(v, -1.0f);
            ASSERT_LE(v, 1.0f);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // A constant would pass the range checks; the spread rules it out.
        EXPECT_GT(high - low, 0.5f) << "type " << static_cast<int>(type);
    }
}

TEST(NoiseTest, NearbyPointsGiveNearbyValues) {
    for (const Noise::Type type : allTypes) {
        const Noise noise = configured(type, 3);
        for (int i = 0; i < 2000; ++i) {
            const float x = static_cast<float>(i) * 0.173f;
            const float y = static_cast<float>(i) * 0.031f;
            // At x near 346 floats are about 0.00003 apart, so the step of 0.001 survives
            // rounding.
            EXPECT_NEAR(noise.sample(x, y), noise.sample(x + 1e-3f, y), 0.05f)
                << "type " << static_cast<int>(type) << " at " << x;
        }
    }
}

TEST(NoiseTest, SameSeedRepeatsAndAnotherSeedDiffers) {
    for (const Noise::Type type : allTypes) {
        const Noise a = configured(type, 1337);
        const Noise b = configured(type, 1337);
        const Noise c = configured(type, 99);
        int differing = 0;
        for (int i = 0; i < 100; ++i) {
            const float x = static_cast<float>(i) * 1.37f;
            EXPECT_EQ(a.sample(x, 0.5f), b.sample(x, 0.5f));
            differing += a.sample(x, 0.5f) != c.sample(x, 0.5f) ? 1 : 0;
        }
        // Two seeds may agree at some points, so more than half is enough.
        EXPECT_GT(differing, 50);
    }
}

TEST(NoiseTest, OctavesAreBoundedAndZeroOctavesAreSilent) {
    // Perlin noise is 0 on whole coordinates anyway, so the point lies between them.
    EXPECT_EQ(configured(Noise::Type::Perlin, 1, 0).sample(3.3f, 1.1f), 0.0f);
    EXPECT_EQ(configured(Noise::Type::Perlin, 1, -5).settings().octaves, 0);
    EXPECT_EQ(configured(Noise::Type::Perlin, 1, 1 << 30).settings().octaves, Noise::maxOctaves);
    const Noise noise = configured(Noise::Type::OpenSimplex2, 1);
    EXPECT_EQ(noise.sample(INFINITY, 0.0f), 0.0f);
    EXPECT_EQ(noise.sample(NAN, 0.0f), 0.0f);
    // Finite but close to the largest float, where scaling or adding coordinates can overflow.
    EXPECT_TRUE(std::isfinite(noise.sample(3.0e38f, -3.0e38f)));
}

TEST(NoiseTest, KeyValuesFourAndFiveAreTheSameValueNoise) {
    EXPECT_EQ(Noise::typeFromKey(4), Noise::typeFromKey(5));
    EXPECT_EQ(Noise::typeFromKey(4), Noise::Type::Value);
    EXPECT_EQ(Noise::typeFromKey(0), Noise::Type::OpenSimplex2);
    EXPECT_EQ(Noise::typeFromKey(2), Noise::Type::Cellular);
    EXPECT_EQ(Noise::typeFromKey(3), Noise::Type::Perlin);
    // 1 lies between keys in use and still has no type.
    EXPECT_FALSE(Noise::typeFromKey(1).has_value());
    EXPECT_FALSE(Noise::typeFromKey(9).has_value());
}

} // namespace
} // namespace Vorel

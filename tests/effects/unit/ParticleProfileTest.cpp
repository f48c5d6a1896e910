/*
 * Checks how an emitter's configuration is packed into the profile record for the GPU. A curve
 * there has four keys, held as one vector of times and one of values, so shorter curves must be
 * padded. The tests cover curves that are off, curves with fewer than four keys, and the order of
 * the noise settings.
 */
#include "effects/ParticleProfile.h"

#include <gtest/gtest.h>

#include <glm/gtx/string_cast.hpp>

namespace ParticleProfileTest {

using Vorel::ParticleEmitterConfig;
using Vorel::ParticleGpuLayout::CurveRecord;

// Compares exactly, without a tolerance: the values are expected to be copied, not computed. The
// text form is printed on failure.
void expectCurve(const CurveRecord& curve, const glm::vec4& times, const glm::vec4& values) {
    EXPECT_EQ(curve.times, times) << glm::to_string(curve.times);
    EXPECT_EQ(curve.values, values) << glm::to_string(curve.values);
}

TEST(ParticleProfile, DisabledCurvesRunFromStartToEndAndNoiseStrengthIsOne) {
    ParticleEmitterConfig config;
    config.startSize = {2, 4};
    config.endSize = {0, 0};
    config.startColourMin = {1, 0, 0, 1};
    config.startColourMax = {0, 1, 0, 1};
    config.endColourMin = {0, 0, 1, 0};
    config.endColourMax = {1, 1, 1, 0};
    const auto record = Vorel::particleProfileRecord(config);
    // A curve that is off becomes two keys, at 0 and 1, with the second repeated. The first
    // component of startSize feeds the minimum curve and the second the maximum, hence 2 and 4.
    expectCurve(record.sizeMinimum, {0, 1, 1, 1}, {2, 0, 0, 0});
    expectCurve(record.sizeMaximum, {0, 1, 1, 1}, {4, 0, 0, 0});
    expectCurve(record.noiseMinimum, {0, 1, 1, 1}, {1, 1, 1, 1});
    expectCurve(record.noiseMaximum, {0, 1, 1, 1}, {1, 1, 1, 1});
    EXPECT_EQ(record.colourMinimumTimes, glm::vec4(0, 1, 1, 1));
    EXPECT_EQ(record.colourMinimum[0], config.startColourMin);
    EXPECT_EQ(record.colourMinimum[3], config.endColourMin);
    EXPECT_EQ(record.colourMaximum[0], config.startColourMax);
    EXPECT_EQ(record.colourMaximum[1], config.endColourMax);
}

TEST(ParticleProfile, EnabledCurvesRepeatTheirLastKeyAndDragIsAlwaysUsed) {
    ParticleEmitterConfig config;
    config.sizeOverLifetime.enabled = true;
    // With one key the curve is constant: the key at 0.3 fills all four places.
    config.sizeOverLifetime.minimumKeys[0] = {0.3f, 5};
    config.sizeOverLifetime.minimumKeyCount = 1;
    config.sizeOverLifetime.maximumKeys = {{{0, 1}, {0.2f, 2}, {0.7f, 3}, {1, 4}}};
    config.sizeOverLifetime.maximumKeyCount = 4;
    // Nothing here switches the drag curve on, yet its key must reach the record.
    config.dragOverLifetime.minimumKeys[0] = {0, 0.5f};
    config.dragOverLifetime.minimumKeyCount = 1;
    config.colourOverLifetime.enabled = true;
    // Only the second key is set. The expected times 0, 0.6, 0.6, 0.6 rely on the default of two
    // keys with the first at 0.
    config.colourOverLifetime.minimumKeys[1] = {0.6f, glm::vec4(0.25f)};
    const auto record = Vorel::particleProfileRecord(config);
    expectCurve(record.sizeMinimum, glm::vec4(0.3f), glm::vec4(5));
    expectCurve(record.sizeMaximum, {0, 0.2f, 0.7f, 1}, {1, 2, 3, 4});
    expectCurve(record.dragMinimum, glm::vec4(0), glm::vec4(0.5f));
    EXPECT_EQ(record.colourMinimumTimes, glm::vec4(0, 0.6f, 0.6f, 0.6f));
    EXPECT_EQ(record.colourMinimum[3], glm::vec4(0.25f));
}

TEST(ParticleProfile, NoiseFieldGoesIntoMotionAmountsAndMetadata) {
    ParticleEmitterConfig config;
    config.noiseEnabled = true;
    config.noiseSeed = 77;
    config.noiseOctaves = 3;
    // No two values that land in the same vector are equal, so a swapped pair would fail the test.
    config.noiseStrength = {2, 3};
    config.noiseFrequency = 0.5f;
    config.noiseScrollSpeed = 4;
    config.noisePositionAmount = {5, 6};
    config.noiseRotationAmount = 7;
    config.noiseSizeAmount = 8;
    const auto record = Vorel::particleProfileRecord(config);
    EXPECT_EQ(record.noiseMotion, glm::vec4(2, 3, 0.5f, 4));
    EXPECT_EQ(record.noiseAmounts, glm::vec4(5, 6, 7, 8));
    EXPECT_EQ(record.metadata, (std::array<std::uint32_t, 4>{77, 3, 1, 0}));
}

} // namespace ParticleProfileTest

/*
 * Tests the conversion of an sRGB clear colour to linear light, which changes red, green and blue
 * but passes alpha through.
 */
#include "renderer/SrgbTransfer.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(SrgbTransferTest, AClearColourIsClearedInLinearLightWithItsAlphaAsGiven) {
    // Up to 0.04045 the curve is a division by 12.92, so 0.04 gives 0.003096; above it a power
    // applies, ((0.5 + 0.055) / 1.055)^2.4 = 0.2140.
    const struct {
        std::array<float, 4> srgb;
        std::array<float, 4> linear;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, {0.2140f, 0.2140f, 0.2140f, 0.5f}},
        {{0.0f, 1.0f, 0.04045f, 0.25f}, {0.0f, 1.0f, 0.003131f, 0.25f}},
        // Either side of the linear segment's end.
        {{0.04f, 0.05f, 1.0f, 1.0f}, {0.003096f, 0.003936f, 1.0f, 1.0f}},
    };
    for (const auto& row : cases) {
        const std::array<float, 4> linear = vkr::linearClearColour(row.srgb);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(linear[i], row.linear[i], 1e-4f) << row.srgb[i];
    }
}

} // namespace

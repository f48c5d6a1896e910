/*
 * Tests the building of a mip chain from RGBA8 pixels: how a level is filtered from the one above,
 * and how the levels are sized and packed in one byte buffer. A helper cuts a level out by its
 * offset and size, so wrong layout shows up as wrong pixels too.
 */
#include "renderer/MipChain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Pixels = std::vector<std::uint8_t>;

// Relies on tight packing, four bytes a texel with no padding between rows.
Pixels levelOf(const vk::MipChain& chain, std::uint32_t level) {
    const auto* first = chain.bytes().data() + chain.offsetOf(level);
    return Pixels(first, first + static_cast<std::size_t>(chain.widthOf(level)) *
                                     static_cast<std::size_t>(chain.heightOf(level)) * 4);
}

// Each case: the first level, its size, whether stored as sRGB, and the
// level below it as a linear halving blit gives it.
struct Case {
    const char* name;
    int width;
    int height;
    bool srgb;
    Pixels first;
    Pixels second;
};

TEST(MipChainTest, EachLevelIsTheLinearBlitOfTheOneAbove) {
    // The mean of 0 and 255 is 127.5, stored as 128. For sRGB colour the mean is taken in linear
    // light, where 0 and 1 give 0.5, which encodes as 188; alpha has no transfer curve and stays
    // at 128. Three texels shrink to one whose centre lies at 1.5, the middle of the second texel,
    // so its neighbours add nothing.
    const std::vector<Case> cases{
        {"an even square averages its four texels", 2, 2, false,
         {0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255},
         {128, 128, 128, 128}},
        {"sRGB colour averages in linear light, alpha as stored", 2, 1, true,
         {0, 0, 0, 0, 255, 255, 255, 255}, {188, 188, 188, 128}},
        {"an odd row samples at the centre of the middle texel", 3, 1, false,
         {10, 10, 10, 10, 50, 60, 70, 80, 200, 200, 200, 200}, {50, 60, 70, 80}},
        {"a column stays one wide", 1, 2, false, {0, 20, 40, 60, 100, 120, 140, 160},
         {50, 70, 90, 110}},
    };
    for (const Case& row : cases) {
        const vk::MipChain chain(row.first.data(), row.width, row.height, 2, row.srgb);
        EXPECT_EQ(levelOf(chain, 0), row.first) << row.name;
        EXPECT_EQ(levelOf(chain, 1), row.second) << row.name;
    }
}

TEST(MipChainTest, LevelsHalveDownToOneTexelAndFollowEachOther) {
    // One value for colour and alpha alike: 77 also has to survive decoding from sRGB and encoding
    // back without drift.
    const Pixels grey(8 * 2 * 4, 77);
    const vk::MipChain chain(grey.data(), 8, 2, 4, true);
    const int widths[] = {8, 4, 2, 1};
    // The height reaches 1 first and stays there while the width goes on halving.
    const int heights[] = {2, 1, 1, 1};
    std::size_t offset = 0;
    for (std::uint32_t level = 0; level < 4; ++level) {
        EXPECT_EQ(chain.widthOf(level), widths[level]);
        EXPECT_EQ(chain.heightOf(level), heights[level]);
        EXPECT_EQ(chain.offsetOf(level), offset);
        EXPECT_EQ(levelOf(chain, level), Pixels(static_cast<std::size_t>(widths[level]) * heights[level] * 4, 77))
            << "a flat image stays flat at level " << level;
        // The sizes 64, 16, 8 and 4 put the levels at 0, 64, 80 and 88, and the buffer ends at 92
        // with nothing after the last level.
        offset += static_cast<std::size_t>(widths[level]) * heights[level] * 4;
    }
    EXPECT_EQ(chain.bytes().size(), offset);
}

} // namespace

#include "effects/ParticleAtlasImage.h"

#include "tests/support/images/PngBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace ParticleAtlasImageTest {

using Outcome = Vorel::ParticleAtlasImage::Outcome;
using Bytes = std::vector<std::uint8_t>;

Bytes png(int width, int height) {
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 200);
    return TeskTest::pngBytes(pixels, width, height);
}

void appendBigEndian(Bytes& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A PNG signature and header claiming the size, and no pixel data at all:
// its size can be read, but it cannot be decoded.
Bytes headerOnly(std::uint32_t width, std::uint32_t height) {
    Bytes bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    appendBigEndian(bytes, 13);
    bytes.insert(bytes.end(), {'I', 'H', 'D', 'R'});
    appendBigEndian(bytes, width);
    appendBigEndian(bytes, height);
    // 8-bit RGBA, deflate, adaptive filtering, not interlaced; then the CRC.
    bytes.insert(bytes.end(), {8, 6, 0, 0, 0});
    appendBigEndian(bytes, 0);
    return bytes;
}

// A BMP header of a 24-bit image -5 pixels wide: no image file the atlas reads.
Bytes negativeWidthBmp() {
    Bytes bytes{'B', 'M', 70, 0,    0,    0,    0,    0, 0, 0, 54, 0, 0, 0, 40,
                0,   0,   0,  0xfb, 0xff, 0xff, 0xff, 1, 0, 0, 0,  1, 0, 24};
    bytes.resize(70);
    return bytes;
}

struct DecodeCase {
    std::string name;
    Bytes bytes;
    Outcome outcome;
    std::uint32_t width;
    std::uint32_t height;
};

class ParticleAtlasImageDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ParticleAtlasImageDecode, ReadsTheSizeBeforeDecoding) {
    const DecodeCase& c = GetParam();
    const auto image = Vorel::ParticleAtlasImage::decode(c.bytes);
    EXPECT_EQ(image.outcome(), c.outcome);
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
    EXPECT_EQ(image.pixels() != nullptr, c.outcome == Outcome::Decoded);
}

// A header-only image that is too large is refused as too large: had it
// been decoded first, the missing data would have made it unreadable.
INSTANTIATE_TEST_SUITE_P(
    Decode, ParticleAtlasImageDecode,
    ::testing::Values(
        DecodeCase{"FittingPng", png(3, 2), Outcome::Decoded, 3, 2},
        DecodeCase{"LargestThatFits", png(1022, 1), Outcome::Decoded, 1022, 1},
        DecodeCase{"TooWide", png(1023, 1), Outcome::TooLarge, 1023, 1},
        DecodeCase{"HugeHeaderIsNeverDecoded", headerOnly(8000, 8000), Outcome::TooLarge, 8000,
                   8000},
        DecodeCase{"TallHeader", headerOnly(4, 1023), Outcome::TooLarge, 4, 1023},
        DecodeCase{"FittingHeaderWithoutData", headerOnly(8, 8), Outcome::Unreadable, 0, 0},
        DecodeCase{"NotAnImage", Bytes{'n', 'o', 'p', 'e'}, Outcome::Unreadable, 0, 0},
        DecodeCase{"NegativeWidth", negativeWidthBmp(), Outcome::Unreadable, 0, 0},
        DecodeCase{"Empty", Bytes{}, Outcome::Unreadable, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(ParticleAtlasImage, DecodesToRgba) {
    const auto image = Vorel::ParticleAtlasImage::decode(png(2, 2));
    ASSERT_EQ(image.outcome(), Outcome::Decoded);
    EXPECT_EQ(image.pixels()[0], 200);
    EXPECT_EQ(image.pixels()[2 * 2 * 4 - 1], 200);
}

} // namespace ParticleAtlasImageTest

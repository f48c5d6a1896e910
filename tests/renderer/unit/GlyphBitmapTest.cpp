/*
 * Builds small FreeType bitmaps by hand and checks the RGBA rows a glyph bitmap gives back for
 * them. Each test gets its own FT_Library from the fixture, describes a byte vector as an
 * FT_Bitmap, constructs the glyph from both and reads it row by row. Grey and mono sources must
 * come out white with the coverage as alpha, colour ones with their own colours, and sources
 * without usable pixels as an empty glyph.
 */
#include "renderer/GlyphBitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vkr {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

class GlyphBitmapTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&library_), 0); }
    void TearDown() override { FT_Done_FreeType(library_); }

    FT_Library library_ = nullptr;
};

FT_Bitmap bitmapOf(unsigned char mode, unsigned width, unsigned rows, int pitch,
                   std::vector<std::uint8_t>& bytes, unsigned short grays = 0) {
    FT_Bitmap bitmap{};
    bitmap.pixel_mode = mode;
    bitmap.width = width;
    bitmap.rows = rows;
    bitmap.pitch = pitch;
    // The bitmap only points into `bytes`, so the vector must outlive its use; an empty vector
    // gives a null buffer.
    bitmap.buffer = bytes.empty() ? nullptr : bytes.data();
    bitmap.num_grays = grays;
    return bitmap;
}

// Needs a glyph at least one pixel wide, since front() of an empty vector is undefined. The arrays
// lie back to back, so writeRow can fill the row as 4 * width bytes.
std::vector<Pixel> rowOf(const GlyphBitmap& glyph, unsigned y) {
    std::vector<Pixel> pixels(glyph.width());
    glyph.writeRow(y, pixels.front().data());
    return pixels;
}

TEST_F(GlyphBitmapTest, EveryDepthBecomesAlphaOverWhiteAndColourStaysColour) {
    struct Row {
        const char* name;
        unsigned char mode;
        unsigned short grays;
        std::vector<std::uint8_t> bytes;
        std::vector<Pixel> pixels;
    };
    // Grey levels are stretched to 0..255: 0x1B holds the 2-bit values 0, 1, 2, 3, each times 85.
    // Colour goes in as BGRA multiplied by alpha and comes out divided by it: blue 10 at alpha 40
    // becomes 10 * 255 / 40, rounded to 64.
    const Row rows[] = {
        {"mono",
         FT_PIXEL_MODE_MONO,
         2,
         {0xA0},
         {{255, 255, 255, 255}, {255, 255, 255, 0}, {255, 255, 255, 255}, {255, 255, 255, 0}}},
        {"2-bit grey",
         FT_PIXEL_MODE_GRAY2,
         4,
         {0x1B},
         {{255, 255, 255, 0}, {255, 255, 255, 85}, {255, 255, 255, 170}, {255, 255, 255, 255}}},
        {"4-bit grey",
         FT_PIXEL_MODE_GRAY4,
         16,
         {0x0F, 0x81},
         {{255, 255, 255, 0}, {255, 255, 255, 255}, {255, 255, 255, 136}, {255, 255, 255, 17}}},
        {"8-bit grey",
         FT_PIXEL_MODE_GRAY,
         256,
         {0, 64, 128, 255},
         {{255, 255, 255, 0}, {255, 255, 255, 64}, {255, 255, 255, 128}, {255, 255, 255, 255}}},
        {"colour",
         FT_PIXEL_MODE_BGRA,
         0,
         {10, 20, 30, 40, 0, 0, 0, 0, 255, 0, 0, 255, 1, 2, 3, 4},
         {{191, 128, 64, 40}, {0, 0, 0, 0}, {0, 0, 255, 255}, {191, 128, 64, 4}}},
    };
    for (const Row& row : rows) {
        // A copy, because the table is const and FT_Bitmap wants a writable buffer.
        std::vector<std::uint8_t> bytes = row.bytes;
        const FT_Bitmap source =
            bitmapOf(row.mode, 4, 1, static_cast<int>(bytes.size()), bytes, row.grays);
        const GlyphBitmap glyph(library_, source);
        ASSERT_FALSE(glyph.empty()) << row.name;
        EXPECT_EQ(glyph.width(), 4u) << row.name;
        EXPECT_EQ(rowOf(glyph, 0), row.pixels) << row.name;
    }
}

TEST_F(GlyphBitmapTest, NegativePitchStoresTheBottomRowFirst) {
    std::vector<std::uint8_t> bytes{10, 20};
    const GlyphBitmap glyph(library_, bitmapOf(FT_PIXEL_MODE_GRAY, 1, 2, -1, bytes, 256));
    EXPECT_EQ(rowOf(glyph, 0), (std::vector<Pixel>{{255, 255, 255, 20}}));
    EXPECT_EQ(rowOf(glyph, 1), (std::vector<Pixel>{{255, 255, 255, 10}}));
}

// Sixteen 2-bit pixels need 4 bytes where the pitch gives 2, and two BGRA pixels need 8 where it
// gives 4.
TEST_F(GlyphBitmapTest, BitmapsWithoutReadablePixelsAreEmpty) {
    struct Row {
        const char* name;
        unsigned char mode;
        unsigned width;
        int pitch;
        std::vector<std::uint8_t> bytes;
    };
    const Row rows[] = {
        {"size but no data", FT_PIXEL_MODE_GRAY, 4, 4, {}},
        {"no width", FT_PIXEL_MODE_GRAY, 0, 4, {1, 2, 3, 4}},
        {"rows shorter than the width", FT_PIXEL_MODE_GRAY2, 16, 2, {1, 2, 3, 4}},
        {"colour rows shorter than the width", FT_PIXEL_MODE_BGRA, 2, 4, {1, 2, 3, 4}},
        {"no pixel mode", FT_PIXEL_MODE_NONE, 4, 4, {1, 2, 3, 4}},
    };
    for (const Row& row : rows) {
        std::vector<std::uint8_t> bytes = row.bytes;
        const GlyphBitmap glyph(library_, bitmapOf(row.mode, row.width, 1, row.pitch, bytes));
        EXPECT_TRUE(glyph.empty()) << row.name;
        EXPECT_EQ(glyph.width(), 0u) << row.name;
        EXPECT_EQ(glyph.rows(), 0u) << row.name;
    }
}

} // namespace
} // namespace vkr

/*
 * Tests a font from loading through glyph rendering to the CPU-side atlas pages it fills. A
 * request for a glyph renders it, places it on the page of its character size and caches it, and
 * the tests then read the page's pixels, rows and cache id directly. The fixture installs a
 * logger, since refusals and load failures are checked by their messages, and a texture pool
 * without a device. Most expectations are tied to the shapes of DejaVu Sans; small BDF fonts built
 * as text cover bitmap glyphs.
 */
#include "renderer/Font.h"

#include "app/Logger.h"
#include "assets/Assets.h"
#include "renderer/FontFileLookup.h"
#include "renderer/TexturePool.h"
#include "renderer/VulkanFrameBackend.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace vkr {
namespace {

// A BDF font of one 8-pixel glyph 'A' whose pixels have the given depth: its
// rows in hex, or none for a glyph that has a size but no bitmap at all.
std::string bdfFont(int bitsPerPixel, const std::vector<std::string>& rows) {
    // The fourth number of the SIZE line carries the pixel depth. The box is 8 by 8 with its
    // bottom 2 below the baseline, which agrees with the ascent of 6 and descent of 2.
    std::string text = "STARTFONT 2.1\n"
                       "FONT -tesk-test-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
                       "SIZE 8 75 75 " +
                       std::to_string(bitsPerPixel) +
                       "\n"
                       "FONTBOUNDINGBOX 8 8 0 -2\n"
                       "STARTPROPERTIES 5\n"
                       "PIXEL_SIZE 8\n"
                       "FONT_ASCENT 6\n"
                       "FONT_DESCENT 2\n"
                       "CHARSET_REGISTRY \"ISO10646\"\n"
                       "CHARSET_ENCODING \"1\"\n"
                       "ENDPROPERTIES\n"
                       "CHARS 1\n"
                       "STARTCHAR A\n"
                       "ENCODING 65\n"
                       "SWIDTH 1000 0\n"
                       "DWIDTH 8 0\n"
                       "BBX 8 8 0 -2\n";
    // Without rows the BITMAP keyword is left out as well, not just its data.
    if (!rows.empty()) {
        text += "BITMAP\n";
        for (const std::string& row : rows)
            text += row + "\n";
    }
    return text + "ENDCHAR\nENDFONT\n";
}

// Fonts bound to a pool that has no device: everything but atlas uploads.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any font is loaded, so that the messages land in this test's own logger.
        Logger::instance = logger_;
        path_ = matchFontFile("DejaVu Sans");
        // Fontconfig answers with some other font where DejaVu is missing; stopping here is
        // clearer than many wrong measurements later.
        ASSERT_NE(path_.find("DejaVuSans"), std::string::npos) << path_;
    }
    void TearDown() override { Logger::instance.reset(); }

    std::unique_ptr<Font> loaded() {
        auto font = std::make_unique<Font>(*pool_);
        EXPECT_TRUE(font->loadFromFile(path_));
        return font;
    }
    bool logged(const std::string& text) {
        for (const auto& row : logger_->drainBuffer())
            if (row.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    static std::array<std::uint8_t, 4> pixel(const Font::Page& page, std::uint32_t x,
                                             std::uint32_t y) {
        // Rows are tightly packed at four bytes a pixel: on a page 128 wide, pixel (2, 4) starts
        // at (4 * 128 + 2) * 4 = 2056.
        const std::size_t at = (static_cast<std::size_t>(y) * page.width + x) * 4;
        return {page.pixels[at], page.pixels[at + 1], page.pixels[at + 2], page.pixels[at + 3]};
    }

    std::shared_ptr<Logger> logger_ = std::make_shared<Logger>([] {});
    Vorel::Assets assets_{""};
    Vorel::VulkanFrameBackend frames_;
    // Held by pointer so that a test can destroy the pool while a font bound to it lives on.
    std::unique_ptr<vk::TexturePool> pool_ = std::make_unique<vk::TexturePool>(
        assets_, VK_NULL_HANDLE, VK_NULL_HANDLE, VK_NULL_HANDLE, frames_, VK_NULL_HANDLE,
        VK_NULL_HANDLE);
    std::string path_;
};

TEST_F(FontTest, NewPageHoldsTheWhiteSquareAndTheFirstGlyphStartsBelowIt) {
    auto font = loaded();
    EXPECT_EQ(font->getInfo().family, "DejaVu Sans");
    // The reference is held across the glyph requests below, and later reads show the page as they
    // left it.
    const Font::Page& page = font->page(20);
    EXPECT_EQ(page.width, 128u);
    EXPECT_EQ(page.height, 128u);
    using Pixel = std::array<std::uint8_t, 4>;
    for (const auto& [x, y] : {std::pair{0u, 0u}, {1u, 1u}})
        EXPECT_EQ(pixel(page, x, y), (Pixel{255, 255, 255, 255}));
    // The first pixels to the right of the square and below it are already transparent.
    EXPECT_EQ(pixel(page, 2, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel(page, 0, 2), (Pixel{0, 0, 0, 0}));

    const Glyph& glyph = font->getGlyph('H', 20, false, 0.0f);
    // The first row starts at y = 3, below the 2 by 2 white square, and a glyph keeps a margin of
    // 2 pixels: x = 0 + 2, y = 3 + 2.
    EXPECT_EQ(glyph.textureRect.min.x, 2.0f);
    EXPECT_EQ(glyph.textureRect.min.y, 5.0f);
    EXPECT_GT(glyph.advance, 10.0f);
    EXPECT_LT(glyph.bounds.min.y, 0.0f) << "ink above the baseline";
    EXPECT_EQ(glyph.textureRect.size.x, glyph.bounds.size.x);
    // One glyph written, one step of the id; a page nothing was written to stays at 0.
    EXPECT_EQ(page.imageCacheId, 1u);
    // Coverage lands in alpha; the colour stays white, the margin transparent.
    const auto centre = glyph.textureRect.centre;
    // Directly above the glyph's corner at (2, 5), so within its margin.
    EXPECT_EQ(pixel(page, 2, 4), (Pixel{255, 255, 255, 0}));
    // One pixel in from the left edge at half height lies in the left stem of the H.
    const Pixel stem = pixel(page, static_cast<std::uint32_t>(glyph.textureRect.min.x) + 1,
                             static_cast<std::uint32_t>(centre.y));
    EXPECT_EQ(stem[0], 255);
    EXPECT_GT(stem[3], 128);
}

TEST_F(FontTest, ShelvesTakeGlyphsOfSimilarHeightAndOpenRowsForOthers) {
    auto font = loaded();
    const Glyph& h = font->getGlyph('H', 20, false, 0.0f);
    const Font::Page& page = font->page(20);
    ASSERT_EQ(page.rows.size(), 1u);
    // The glyph's height with 2 pixels of margin above and below. The row gets a tenth more, in
    // whole pixels, to admit slightly taller glyphs: a glyph 15 high needs 19, its row is 20 high
    // and the next starts at 23.
    const auto block = static_cast<std::uint32_t>(h.textureRect.size.y) + 4;
    EXPECT_EQ(page.rows[0].height, block + block / 10);
    EXPECT_EQ(page.nextRow, 3 + block + block / 10);

    const Glyph& e = font->getGlyph('E', 20, false, 0.0f);
    EXPECT_EQ(e.textureRect.min.y, h.textureRect.min.y) << "same row";
    // The gap is the right margin of the H plus the left margin of the E.
    EXPECT_EQ(e.textureRect.min.x, h.textureRect.max.x + 4);
    font->getGlyph('.', 20, false, 0.0f);
    EXPECT_EQ(page.rows.size(), 2u) << "a much shorter glyph opens a row";
    EXPECT_EQ(page.rows[1].top, page.rows[0].top + page.rows[0].height);
}

TEST_F(FontTest, PagesDoubleKeepingEarlierGlyphsAndAFullAtlasLeavesTheWhiteSquare) {
    auto font = loaded();
    const Font::Page& page = font->page(300);
    // A copy, so that the rectangle compared at the end is the one given before the page grew.
    const Glyph first = font->getGlyph('W', 300, false, 0.0f);
    EXPECT_GE(page.width, 256u);
    const auto firstPixel = pixel(page, static_cast<std::uint32_t>(first.textureRect.centre.x),
                                  static_cast<std::uint32_t>(first.textureRect.centre.y));
    // Sizes are recorded from the second glyph on, when the page is already past 256, so the set
    // starts at 512.
    std::set<std::uint32_t> sizes;
    std::uint32_t codepoint = 'A';
    // The bound on the codepoint ends the loop if the message never comes.
    while (!logged("maximum texture size") && codepoint < 'A' + 400) {
        font->getGlyph(codepoint++, 300, false, 0.0f);
        sizes.insert(page.width);
        EXPECT_EQ(page.width, page.height);
    }
    EXPECT_EQ(page.width, 4096u);
    EXPECT_EQ(sizes, (std::set<std::uint32_t>{512, 1024, 2048, 4096}));
    EXPECT_EQ(pixel(page, static_cast<std::uint32_t>(first.textureRect.centre.x),
                    static_cast<std::uint32_t>(first.textureRect.centre.y)),
              firstPixel);

    const std::uint64_t before = page.imageCacheId;
    // This codepoint lies beyond the loop's range, which ends before 465, so the answer can't be a
    // cached glyph. A full atlas still yields the advance, and text keeps its layout while the ink
    // is missing.
    const Glyph& refused = font->getGlyph(0x416, 300, false, 0.0f);
    EXPECT_GT(refused.advance, 0.0f);
    EXPECT_EQ(refused.textureRect.size.x, 0.0f);
    // Nothing was written, so whoever compares the id sees no change.
    EXPECT_EQ(page.imageCacheId, before);
    for (const auto& [x, y] : {std::pair{0u, 0u}, {1u, 0u}, {0u, 1u}, {1u, 1u}})
        EXPECT_EQ(pixel(page, x, y)[3], 255) << "white square at " << x << "," << y;
}

// However the size is reached, a glyph larger than the largest page is
// refused before it is rendered: the page never grows, nothing is written.
TEST_F(FontTest, GlyphsLargerThanAPageAreRefusedUnrendered) {
    struct Row {
        const char* name;
        std::uint32_t codepoint;
        std::uint32_t size;
        float rasterScale;
        float outlineThickness;
    };
    // Sizes count before the raster scale: 2500 at scale 2 is rendered at 5000, past the limit of
    // 4096. At 3900 the size itself is under the limit but the ink of the bar is not. At 3000 the
    // W is over 2700 wide, and an outline of 800 on both sides takes it past 4300.
    const Row rows[] = {
        {"em far beyond the page", 'W', 30000, 1.0f, 0.0f},
        {"beyond through the raster scale", 'W', 2500, 2.0f, 0.0f},
        {"largest character size", 'W', std::numeric_limits<std::uint32_t>::max(), 1.5f, 0.0f},
        {"ink taller than the page", '|', 3900, 1.0f, 0.0f},
        {"outline wider than the page", 'W', 3000, 1.0f, 800.0f},
    };
    for (const Row& row : rows) {
        auto font = loaded();
        font->setRasterScale(row.rasterScale);
        const Glyph& glyph = font->getGlyph(row.codepoint, row.size, false, row.outlineThickness);
        // Unlike a glyph that finds the atlas full, one too large for any page has no advance
        // either.
        EXPECT_EQ(glyph.advance, 0.0f) << row.name;
        EXPECT_EQ(glyph.textureRect.size.x, 0.0f) << row.name;
        const Font::Page& page = font->page(row.size);
        EXPECT_EQ(page.width, 128u) << row.name << ": the page never grew";
        EXPECT_EQ(page.imageCacheId, 0u) << row.name;
        // The message names the size asked for, not the scaled one.
        EXPECT_TRUE(logged("of character size " + std::to_string(row.size) +
                           " does not fit a glyph atlas page (4096 x 4096 pixels)"))
            << row.name;
    }
    auto font = loaded();
    EXPECT_EQ(font->getKerning('A', 'V', std::numeric_limits<std::uint32_t>::max(), false), 0.0f);
    const Glyph& largest = font->getGlyph('W', 3000, false, 0.0f);
    // The same letter and size as the outline row, without the outline, fits once the page has
    // grown to its limit.
    EXPECT_GT(largest.textureRect.size.x, 2700.0f) << "a glyph that fits is still drawn";
    EXPECT_EQ(font->page(3000).width, 4096u);
}

// Bitmap fonts bring glyphs of every depth; each becomes 8-bit coverage.
TEST_F(FontTest, BitmapGlyphsOfEveryDepthBecomeCoverage) {
    struct Row {
        int bitsPerPixel;
        std::string hexRow;
        std::array<std::uint8_t, 8> alpha;
    };
    // Depths are stretched to the full range: 2-bit values by 85, 4-bit values by 17. Hex 1B is 00
    // 01 10 11 in binary and becomes 0, 85, 170, 255; a 4-bit 8 becomes 136. Each row describes 8
    // pixels, whatever its length in hex.
    const Row rows[] = {
        {1, "A5", {255, 0, 255, 0, 0, 255, 0, 255}},
        {2, "1BE4", {0, 85, 170, 255, 255, 170, 85, 0}},
        {4, "08F00F80", {0, 136, 255, 0, 0, 255, 136, 0}},
        {8, "00FF800000FF8000", {0, 255, 128, 0, 0, 255, 128, 0}},
    };
    for (const Row& row : rows) {
        // Eight equal rows, so a column has the same coverage from top to bottom. The text is
        // declared before the font and therefore outlives it.
        const std::string bdf = bdfFont(row.bitsPerPixel, std::vector<std::string>(8, row.hexRow));
        Font font(*pool_);
        ASSERT_TRUE(font.loadFromMemory(bdf.data(), bdf.size(), "depth")) << row.bitsPerPixel;
        const Glyph& glyph = font.getGlyph('A', 8, false, 0.0f);
        // Asserted, because the loops below read 8 by 8 pixels from the glyph's corner.
        ASSERT_EQ(glyph.textureRect.size.x, 8.0f) << row.bitsPerPixel << " bits";
        ASSERT_EQ(glyph.textureRect.size.y, 8.0f) << row.bitsPerPixel << " bits";
        const Font::Page& page = font.page(8);
        const auto left = static_cast<std::uint32_t>(glyph.textureRect.min.x);
        const auto top = static_cast<std::uint32_t>(glyph.textureRect.min.y);
        for (std::uint32_t y = top; y < top + 8; ++y) {
            for (std::uint32_t x = 0; x < 8; ++x) {
                const auto seen = pixel(page, left + x, y);
                EXPECT_EQ(seen[3], row.alpha[x])
                    << row.bitsPerPixel << " bits, column " << x << ", row " << y - top;
                EXPECT_EQ(seen[0], 255);
            }
        }
        // Only has to get through the bold path at each depth; its result is not looked at.
        font.getGlyph('A', 8, true, 0.0f);
    }

    const std::string bare = bdfFont(1, {});
    Font font(*pool_);
    ASSERT_TRUE(font.loadFromMemory(bare.data(), bare.size(), "bare"));
    const Glyph& glyph = font.getGlyph('A', 8, false, 0.0f);
    EXPECT_EQ(glyph.advance, 8.0f) << "a glyph without bitmap keeps its advance";
    EXPECT_EQ(glyph.textureRect.size.x, 0.0f);
    // The page was never written to, so its id is still 0.
    EXPECT_EQ(font.getImageCacheId(8), 0u);
    EXPECT_EQ(font.getGlyph('A', 8, true, 0.0f).textureRect.size.x, 0.0f);
}

TEST_F(FontTest, GlyphVariantsAreCachedApartAndSpacesHaveNoInk) {
    auto font = loaded();
    font->getGlyph('A', 24, false, 0.0f);
    const Glyph& bold = font->getGlyph('A', 24, true, 0.0f);
    font->getGlyph('A', 24, false, 1.0f);
    font->getGlyph('A', 24, false, 2.0f);
    // Compares addresses: the repeat must return the cached entry itself, which the two outlined
    // variants added in between have not moved.
    EXPECT_EQ(&font->getGlyph('A', 24, true, 0.0f), &bold);
    // Regular, bold and two outline thicknesses; the repeated request adds none.
    EXPECT_EQ(font->page(24).glyphs.size(), 4u);
    EXPECT_GT(bold.advance, font->getGlyph('A', 24, false, 0.0f).advance);

    const std::uint64_t before = font->getImageCacheId(24);
    const Glyph& space = font->getGlyph(' ', 24, false, 0.0f);
    EXPECT_GT(space.advance, 0.0f);
    EXPECT_EQ(space.bounds.size.x, 0.0f);
    EXPECT_EQ(space.textureRect.size.x, 0.0f);
    // A space is measured but puts nothing on the page, so the id must not advance.
    EXPECT_EQ(font->getImageCacheId(24), before);
    EXPECT_TRUE(font->hasGlyph('A'));
    // A private-use codepoint that DejaVu Sans has no glyph for.
    EXPECT_FALSE(font->hasGlyph(0x10FFFD));
}

TEST_F(FontTest, RasterScaleSharpensGlyphsButMeasuresInLogicalPixels) {
    auto reference = loaded();
    const Glyph at30 = reference->getGlyph('g', 30, false, 0.0f);
    auto font = loaded();
    font->setRasterScale(2.0f);
    // Size 15 at scale 2 is rendered at 30 pixels. Advance and bounds are divided back by 2, while
    // the texture rectangle stays in atlas pixels and equals that of size 30.
    const Glyph& scaled = font->getGlyph('g', 15, false, 0.0f);
    EXPECT_FLOAT_EQ(scaled.advance, at30.advance / 2);
    EXPECT_FLOAT_EQ(scaled.bounds.min.y, at30.bounds.min.y / 2);
    EXPECT_FLOAT_EQ(scaled.bounds.size.x, at30.bounds.size.x / 2);
    EXPECT_EQ(scaled.textureRect.size.x, at30.textureRect.size.x) << "rasterised at 30";
    // The key ends in the logical size, not in the 30 pixels rendered.
    EXPECT_EQ(font->atlasKey(15).substr(font->atlasKey(15).rfind('/')), "/15");

    font->setRasterScale(2.0000005f);
    EXPECT_EQ(font->page(15).glyphs.size(), 1u) << "too small a change keeps the pages";
    // Zero is raised to 1, a real change from 2, so the pages are dropped; references to their
    // glyphs must not be used after this.
    font->setRasterScale(0.0f);
    EXPECT_EQ(font->getRasterScale(), 1.0f);
    EXPECT_TRUE(font->page(15).glyphs.empty());
}

TEST_F(FontTest, MetricsOfALoadedAndOfAnEmptyFont) {
    auto font = loaded();
    EXPECT_GT(font->getAscender(20), 15.0f);
    EXPECT_LT(font->getDescender(20), -3.0f);
    // The one pixel of slack allows for rounding of the separate metrics.
    EXPECT_GE(font->getLineSpacing(20), font->getAscender(20) - font->getDescender(20) - 1.0f);
    EXPECT_GT(font->getUnderlinePosition(20), 0.0f) << "below the baseline";
    EXPECT_GT(font->getUnderlineThickness(20), 0.5f);
    // Codepoint 0 on either side stands for no neighbour and gives no kerning.
    EXPECT_EQ(font->getKerning(0, 'V', 20, false), 0.0f);
    EXPECT_EQ(font->getKerning('A', 0, 20, false), 0.0f);
    EXPECT_LE(font->getKerning('A', 'V', 20, false), 0.0f);

    Font empty(*pool_);
    EXPECT_FALSE(empty.loadFromFile("/no/such/font.ttf"));
    EXPECT_TRUE(logged("Failed to load font \"/no/such/font.ttf\" (failed to create the font face)"));
    const std::array<std::uint8_t, 8> garbage{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(empty.loadFromMemory(garbage.data(), garbage.size(), "junk"));
    EXPECT_TRUE(logged("Failed to load font \"junk\" from memory (failed to create the font face)"));
    // With both loads failed the font has no face: the ascender falls back to the character size,
    // the other values to zero.
    EXPECT_EQ(empty.getAscender(20), 20.0f);
    EXPECT_EQ(empty.getLineSpacing(20), 0.0f);
    EXPECT_EQ(empty.getGlyph('A', 20, false, 0.0f).advance, 0.0f);
    EXPECT_EQ(empty.getKerning('A', 'V', 20, false), 0.0f);
}

TEST_F(FontTest, CopiesShareTheFaceAndOutliveEachOther) {
    auto original = loaded();
    original->getGlyph('A', 20, false, 0.0f);
    Font copy(*original);
    // The copy brings the glyph already rendered along with its page.
    EXPECT_EQ(copy.page(20).glyphs.size(), 1u);
    original.reset();
    // B was not rendered before, so this needs the face after the original is gone.
    EXPECT_GT(copy.getGlyph('B', 20, false, 0.0f).advance, 0.0f);
    EXPECT_EQ(copy.getInfo().family, "DejaVu Sans");
}

TEST_F(FontTest, WithoutAUsablePoolThereIsNoAtlasTexture) {
    auto font = loaded();
    font->getGlyph('A', 20, false, 0.0f);
    EXPECT_FALSE(font->getTexture(20)) << "the pool has no device";
    EXPECT_FALSE(font->isTextureValid(20));
    // The font outlives its pool from here on, and each call below has to cope with that.
    pool_.reset();
    EXPECT_FALSE(font->getTexture(20));
    font->addAtlasListener(20, [](void*, const std::string&, vk::Texture&) {}, this);
    font->removeAtlasListener(20, this);
    // Rendering and measuring need only the face and the CPU-side page, so they go on without a
    // pool.
    EXPECT_GT(font->getGlyph('B', 20, false, 0.0f).advance, 0.0f);
}

} // namespace
} // namespace vkr

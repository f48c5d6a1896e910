#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

namespace vkr {

// A glyph bitmap read as RGBA8 rows whatever FreeType's pixel mode: the
// coverage of every mono and grey depth becomes alpha over white, colour
// (BGRA, premultiplied) glyphs keep their colour with straight alpha. A bitmap without pixels or
// data, of an unknown mode, or whose rows are shorter than its width needs,
// is empty. The source's pixel buffer must outlive this object.
class GlyphBitmap {
public:
    GlyphBitmap(FT_Library library, const FT_Bitmap& source);
    ~GlyphBitmap();
    GlyphBitmap(const GlyphBitmap&) = delete;
    GlyphBitmap& operator=(const GlyphBitmap&) = delete;

    bool empty() const { return readable_ == nullptr; }
    unsigned width() const { return empty() ? 0 : readable_->width; }
    unsigned rows() const { return empty() ? 0 : readable_->rows; }
    // Writes row `y` (top row 0) as width() pixels of four bytes.
    void writeRow(unsigned y, std::uint8_t* rgba) const;

private:
    FT_Library library_;
    FT_Bitmap source_;
    // The source converted to one byte per pixel, when its mode needed that.
    FT_Bitmap converted_;
    // The bitmap rows are read from: the source, the conversion or none.
    const FT_Bitmap* readable_ = nullptr;
};

} // namespace vkr

#include "renderer/GlyphBitmap.h"

#include FT_BITMAP_H

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace vkr {

namespace {

// A premultiplied channel divided by its alpha, rounded; 0 where nothing is covered.
std::uint8_t straight(unsigned channel, unsigned alpha) {
    return alpha == 0
               ? 0
               : static_cast<std::uint8_t>(std::min(255u, (channel * 255u + alpha / 2) / alpha));
}

// Bytes one row of the bitmap's width takes in its mode; 0 for a mode not known here.
std::uint64_t bytesPerRow(const FT_Bitmap& bitmap) {
    const std::uint64_t width = bitmap.width;
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        return (width + 7) / 8;
    case FT_PIXEL_MODE_GRAY2:
        return (width + 3) / 4;
    case FT_PIXEL_MODE_GRAY4:
        return (width + 1) / 2;
    case FT_PIXEL_MODE_GRAY:
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V:
        return width;
    case FT_PIXEL_MODE_BGRA:
        return width * 4;
    default:
        return 0;
    }
}

bool readable(const FT_Bitmap& bitmap) {
    const std::uint64_t needed = bytesPerRow(bitmap);
    return bitmap.width > 0 && bitmap.rows > 0 && bitmap.buffer != nullptr && needed > 0 &&
           static_cast<std::uint64_t>(std::abs(static_cast<long long>(bitmap.pitch))) >= needed;
}

} // namespace

GlyphBitmap::GlyphBitmap(FT_Library library, const FT_Bitmap& source)
    : library_(library)
    , source_(source) {
    FT_Bitmap_Init(&converted_);
    if (!readable(source_)) {
        return;
    }
    if (source_.pixel_mode == FT_PIXEL_MODE_GRAY || source_.pixel_mode == FT_PIXEL_MODE_BGRA) {
        readable_ = &source_;
        return;
    }
    // Mono, 2- and 4-bit grey and the LCD modes become one byte per pixel,
    // valued 0 to num_grays - 1.
    if (FT_Bitmap_Convert(library_, &source_, &converted_, 1) == 0 && readable(converted_)) {
        readable_ = &converted_;
    }
}

GlyphBitmap::~GlyphBitmap() {
    FT_Bitmap_Done(library_, &converted_);
}

void GlyphBitmap::writeRow(unsigned y, std::uint8_t* rgba) const {
    const FT_Bitmap& bitmap = *readable_;
    const auto pitch = static_cast<std::ptrdiff_t>(bitmap.pitch);
    // A negative pitch stores the rows bottom first.
    const std::uint8_t* row =
        pitch >= 0 ? bitmap.buffer + static_cast<std::ptrdiff_t>(y) * pitch
                   : bitmap.buffer + static_cast<std::ptrdiff_t>(bitmap.rows - 1 - y) * -pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        for (unsigned x = 0; x < bitmap.width; ++x, row += 4, rgba += 4) {
            const unsigned alpha = row[3];
            rgba[0] = straight(row[2], alpha);
            rgba[1] = straight(row[1], alpha);
            rgba[2] = straight(row[0], alpha);
            rgba[3] = row[3];
        }
        return;
    }
    const unsigned top = bitmap.num_grays > 1 ? bitmap.num_grays - 1u : 255u;
    for (unsigned x = 0; x < bitmap.width; ++x, rgba += 4) {
        rgba[0] = rgba[1] = rgba[2] = 255;
        rgba[3] = static_cast<std::uint8_t>(std::min<unsigned>(row[x], top) * 255u / top);
    }
}

} // namespace vkr

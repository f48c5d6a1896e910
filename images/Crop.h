#pragma once

#include "images/PixelView.h"

#include <cstdint>
#include <optional>
#include <span>

namespace Vorel {

struct CropRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The asked rectangle cut to a source of that size: x and y below 0 count as
// 0 (the size is not reduced by it); empty when nothing of it lies inside.
// Sums in 64 bits, so no size overflows into a refusal.
std::optional<CropRect> cropRect(int sourceWidth, int sourceHeight, int x, int y, int width,
                                 int height);
// The rectangle's rows into `out` (width x height x 4).
void cropPixels(const PixelView& source, const CropRect& rect, std::span<std::uint8_t> out);

} // namespace Vorel

#pragma once

#include "images/PixelView.h"

#include <cstdint>
#include <span>

namespace Vorel {

// Bilinear resize with half-pixel centres into `out` (width x height x 4):
// every channel, alpha included, interpolated on its own in 32-bit floats.
// An empty source leaves `out` as it is.
void resizeBilinear(const PixelView& source, std::span<std::uint8_t> out, int width, int height);

} // namespace Vorel

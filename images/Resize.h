#pragma once

#include "images/PixelView.h"

#include <cstdint>
#include <span>
#include <stop_token>

namespace Vorel {

// Bilinear resize with half-pixel centres into `out` (width x height x 4):
// every channel, alpha included, interpolated on its own in 32-bit floats.
// An empty source leaves `out` as it is. Returns early, the rows below
// unmade, once `stop` asks.
void resizeBilinear(const PixelView& source, std::span<std::uint8_t> out, int width, int height,
                    std::stop_token stop = {});

} // namespace Vorel

#pragma once

#include "images/PixelView.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Vorel {

// The pixels as "png" (also null), "jpg" or "jpeg" (quality clamped to
// 1..100, no alpha), "bmp" (32 bits with alpha) or "tga" (run-length
// encoded), first stored row on top; empty for another name, a failing
// writer, or an image too large for the writers' sizes.
std::optional<std::vector<std::uint8_t>> encodeImage(const PixelView& image, const char* format,
                                                     int quality);

} // namespace Vorel

#pragma once

#include "renderer/PixelBytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Vorel {

struct ImageSize {
    int width = 0;
    int height = 0;
};

// An image file's pixels: RGBA8 with straight alpha (255 where the file has
// none), rows top to bottom, width x height x 4 bytes.
struct DecodedImage {
    PixelBytes pixels;
    int width = 0;
    int height = 0;
};

// Image files are PNG (libpng), JPEG (libjpeg-turbo), GIF (giflib, the first
// frame), BMP, TGA or PNM (readers of this project's own); any other bytes
// are refused. The libraries are security-maintained by the distribution
// and fuzzed upstream.

// The size the file's header gives, at least 1 x 1, read without decoding:
// callers refuse a size they cannot take before anything is allocated.
std::optional<ImageSize> imageFileSize(std::span<const std::uint8_t> bytes);
// The whole file decoded at its header's size. A size whose pixels would
// take more than INT_MAX bytes is refused before anything is allocated.
std::optional<DecodedImage> decodeImageFile(std::span<const std::uint8_t> bytes);
// Why a file does not decode: "not a PNG, JPEG, GIF, BMP, TGA or PNM file",
// or which of them it is and that it is broken.
std::string undecodableImageReason(std::span<const std::uint8_t> bytes);

} // namespace Vorel

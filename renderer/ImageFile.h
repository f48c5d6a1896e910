#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Vorel {

struct ImageSize {
    int width = 0;
    int height = 0;
};

// An image file's pixels: RGBA8 with straight alpha (255 where the file has
// none), rows top to bottom, width x height x 4 bytes.
struct DecodedImage {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
};

// Image files are PNG (libpng) or JPEG (libjpeg-turbo); any other bytes are
// refused. Both libraries are security-maintained by the distribution and
// fuzzed upstream.

// The size the file's header gives, at least 1 x 1, read without decoding.
std::optional<ImageSize> imageFileSize(std::span<const std::uint8_t> bytes);
// The whole file decoded at its header's size. A size whose pixels would
// take more than INT_MAX bytes is refused before anything is allocated.
std::optional<DecodedImage> decodeImageFile(std::span<const std::uint8_t> bytes);

} // namespace Vorel

#pragma once

#include "images/ImageOps.h"

#include <cstdint>
#include <optional>
#include <span>

namespace Vorel {

struct ImageSize {
    int width = 0;
    int height = 0;
};

// The size a decodable file's header gives, read without decoding.
std::optional<ImageSize> encodedImageSize(std::span<const std::uint8_t> bytes);
// The file as RGBA8 with straight alpha (255 where it has none).
std::optional<ImageOps::Image> decodeImage(std::span<const std::uint8_t> bytes);

} // namespace Vorel

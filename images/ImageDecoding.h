#pragma once

#include "images/ImageOps.h"
#include "renderer/ImageFile.h"

#include <cstdint>
#include <optional>
#include <span>

namespace Vorel {

// The size a decodable file's header gives, read without decoding.
std::optional<ImageSize> encodedImageSize(std::span<const std::uint8_t> bytes);
// The file as RGBA8 with straight alpha (255 where it has none).
std::optional<ImageOps::Image> decodeImage(std::span<const std::uint8_t> bytes);

} // namespace Vorel

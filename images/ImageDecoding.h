#pragma once

#include "images/ImageOps.h"
#include "renderer/ImageFile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Vorel {

// The size a decodable file's header gives, read without decoding.
std::optional<ImageSize> encodedImageSize(std::span<const std::uint8_t> bytes);
// The file as RGBA8 with straight alpha (255 where it has none).
std::optional<ImageOps::Image> decodeImage(std::span<const std::uint8_t> bytes);
// The warning for a file at `path` that does not decode, saying why.
std::string undecodableImageText(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace Vorel

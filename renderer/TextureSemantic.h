#pragma once

#include <cstdint>

namespace vkr {

// How RGBA8 pixels are prepared before upload and which format stores them.
enum class TextureSemantic : std::uint32_t {
    // Premultiplied on the encoded values; sRGB storage.
    Colour = 0,
    // Unchanged; UNORM storage.
    Data = 1,
    // Premultiplied in linear light and encoded again; sRGB storage.
    LinearPremultiplied = 2,
    // Already premultiplied, so uploaded unchanged; sRGB storage. Pixels
    // that were made premultiplied (a gradient) must not be multiplied again.
    Premultiplied = 3,
};

} // namespace vkr

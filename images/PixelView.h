#pragma once

#include <cstdint>

namespace Vorel {

// Read-only RGBA8 pixels: width x height x 4 bytes, rows unpadded.
struct PixelView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

} // namespace Vorel

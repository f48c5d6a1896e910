#pragma once

#include <cstdint>
#include <vector>

namespace Vorel {

// The texels of an atlas region for a decoded RGBA image: the image inside
// a one-texel border that repeats its edge pixels (so that linear sampling
// at a frame's edge never reads a neighbour), premultiplied in linear light
// and sRGB-encoded again for the atlas's sRGB format. (width + 2) x
// (height + 2) x 4 bytes, tightly packed.
std::vector<std::uint8_t> prepareAtlasTexels(const std::uint8_t* rgba, std::uint32_t width,
                                             std::uint32_t height);

} // namespace Vorel

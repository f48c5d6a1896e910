#pragma once

#include "renderer/TextureSemantic.h"

#include <cstdint>
#include <vector>

namespace vk {

// RGBA8 pixels prepared for a texture of that semantic: premultiplied on the
// encoded values (colour), unchanged (data and premultiplied), or
// premultiplied in linear light and encoded again (linear premultiplied). Sizes multiply in 64 bits.
std::vector<std::uint8_t> prepareUploadPixels(const std::uint8_t* pixels, int width, int height,
                                              vkr::TextureSemantic semantic);
// The same for `count` pixels into `prepared`, which holds count x 4 bytes
// (a band of rows on its way into a staging buffer, say).
void prepareUploadPixels(const std::uint8_t* pixels, std::uint64_t count,
                         vkr::TextureSemantic semantic, std::uint8_t* prepared);

} // namespace vk

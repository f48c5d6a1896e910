#include "images/ImageEncoder.h"

#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <string_view>

namespace Vorel {

namespace {

constexpr int encodedChannels = 4;
// Room for the largest header the writers put before the pixels.
constexpr std::uint64_t headerAllowance = 1024;

// The writers count bytes in int: the pixels with a filter byte per row,
// grown by an eighth at most (PNG's compression of noise), must fit.
bool fitsTheWriters(const PixelView& image) {
    const std::uint64_t size = static_cast<std::uint64_t>(image.width) *
                               static_cast<std::uint64_t>(image.height) * encodedChannels;
    return size + size / 8 + static_cast<std::uint64_t>(image.height) + headerAllowance <=
           static_cast<std::uint64_t>(INT_MAX);
}

void appendChunk(void* context, void* data, int size) {
    if (size < 1)
        return;
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* chunk = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), chunk, chunk + size);
}

int writeWith(std::string_view format, const PixelView& image, int quality,
              std::vector<std::uint8_t>& bytes) {
    const int w = image.width;
    const int h = image.height;
    if (format == "png")
        return stbi_write_png_to_func(appendChunk, &bytes, w, h, encodedChannels, image.pixels,
                                      w * encodedChannels);
    if (format == "jpg" || format == "jpeg") {
        // The writer's result is not consulted: an empty output fails instead.
        stbi_write_jpg_to_func(appendChunk, &bytes, w, h, encodedChannels, image.pixels,
                               std::clamp(quality, 1, 100));
        return 1;
    }
    if (format == "bmp")
        return stbi_write_bmp_to_func(appendChunk, &bytes, w, h, encodedChannels, image.pixels);
    if (format == "tga")
        return stbi_write_tga_to_func(appendChunk, &bytes, w, h, encodedChannels, image.pixels);
    return 0;
}

} // namespace

std::optional<std::vector<std::uint8_t>> encodeImage(const PixelView& image, const char* format,
                                                     int quality) {
    if (image.width < 1 || image.height < 1 || !fitsTheWriters(image))
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    if (!writeWith(format ? format : "png", image, quality, bytes) || bytes.empty())
        return std::nullopt;
    return bytes;
}

} // namespace Vorel

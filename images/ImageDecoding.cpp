#include "images/ImageDecoding.h"

#include <stb_image.h>

#include <climits>
#include <memory>

namespace Vorel {

namespace {

bool fitsTheDecoder(std::span<const std::uint8_t> bytes) {
    return !bytes.empty() && bytes.size() <= static_cast<std::size_t>(INT_MAX);
}

} // namespace

std::optional<ImageSize> encodedImageSize(std::span<const std::uint8_t> bytes) {
    ImageSize size;
    int channels = 0;
    if (!fitsTheDecoder(bytes) ||
        !stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &size.width,
                               &size.height, &channels))
        return std::nullopt;
    return size;
}

std::optional<ImageOps::Image> decodeImage(std::span<const std::uint8_t> bytes) {
    if (!fitsTheDecoder(bytes))
        return std::nullopt;
    ImageOps::Image image;
    int channels = 0;
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> decoded(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &image.width,
                              &image.height, &channels, 4),
        &stbi_image_free);
    if (!decoded || image.width < 1 || image.height < 1)
        return std::nullopt;
    const std::size_t size = static_cast<std::size_t>(image.width) *
                             static_cast<std::size_t>(image.height) * 4;
    image.pixels.assign(decoded.get(), decoded.get() + size);
    return image;
}

} // namespace Vorel

/*
 * Passes image bytes to the renderer's file functions and turns their decoded result into a store
 * image.
 */
#include "images/ImageDecoding.h"

#include <utility>

namespace Vorel {

std::optional<ImageSize> encodedImageSize(std::span<const std::uint8_t> bytes) {
    return imageFileSize(bytes);
}

std::optional<ImageOps::Image> decodeImage(std::span<const std::uint8_t> bytes) {
    std::optional<DecodedImage> decoded = decodeImageFile(bytes);
    if (!decoded)
        return std::nullopt;
    ImageOps::Image image;
    // Moved, not copied, since decoded ends here. premultiplied keeps its default of false, as
    // fits straight alpha.
    image.pixels = std::move(decoded->pixels);
    image.width = decoded->width;
    image.height = decoded->height;
    return image;
}

std::string undecodableImageText(const std::string& path, std::span<const std::uint8_t> bytes) {
    return "Cannot decode image " + path + ": " + undecodableImageReason(bytes);
}

} // namespace Vorel

/*
 * Reads the image size from the encoded bytes, checks it against the packer's limit of 1022 texels
 * a side, and only then decodes the pixels.
 */
#include "effects/ParticleAtlasImage.h"

#include "effects/ParticleAtlasPacker.h"
#include "renderer/ImageFile.h"

#include <optional>
#include <utility>

namespace Vorel {

namespace {

bool fitsTheAtlas(int size) {
    return size <= static_cast<int>(ParticleAtlasPacker::largestImage);
}

} // namespace

ParticleAtlasImage ParticleAtlasImage::decode(std::span<const std::uint8_t> bytes) {
    const std::optional<ImageSize> size = imageFileSize(bytes);
    if (!size)
        return {Outcome::Unreadable, 0, 0, {}};
    const auto width = static_cast<std::uint32_t>(size->width);
    const auto height = static_cast<std::uint32_t>(size->height);
    // One side over the limit is enough: 1023 x 10 ends here. The size goes out with the refusal,
    // so a caller can report it.
    if (!fitsTheAtlas(size->width) || !fitsTheAtlas(size->height))
        return {Outcome::TooLarge, width, height, {}};
    std::optional<DecodedImage> decoded = decodeImageFile(bytes);
    if (!decoded)
        return {Outcome::Unreadable, 0, 0, {}};
    return {Outcome::Decoded, width, height, std::move(decoded->pixels)};
}

} // namespace Vorel

#include "effects/ParticleAtlasImage.h"

#include "effects/ParticleAtlasPacker.h"

#include <stb_image.h>

#include <climits>

namespace Vorel {

namespace {

bool fitsTheAtlas(int size) {
    return size >= 1 && size <= static_cast<int>(ParticleAtlasPacker::largestImage);
}

} // namespace

ParticleAtlasImage ParticleAtlasImage::decode(std::span<const std::uint8_t> bytes) {
    Pixels none{nullptr, &stbi_image_free};
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return {Outcome::Unreadable, 0, 0, std::move(none)};
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels))
        return {Outcome::Unreadable, 0, 0, std::move(none)};
    if (!fitsTheAtlas(width) || !fitsTheAtlas(height))
        return {Outcome::TooLarge, static_cast<std::uint32_t>(width),
                static_cast<std::uint32_t>(height), std::move(none)};
    int decodedWidth = 0;
    int decodedHeight = 0;
    Pixels pixels{
        stbi_load_from_memory(bytes.data(), length, &decodedWidth, &decodedHeight, &channels, 4),
        &stbi_image_free};
    if (!pixels || decodedWidth != width || decodedHeight != height)
        return {Outcome::Unreadable, 0, 0, std::move(none)};
    return {Outcome::Decoded, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
            std::move(pixels)};
}

} // namespace Vorel

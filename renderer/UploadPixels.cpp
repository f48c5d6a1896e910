/*
 * Copies RGBA8 pixels and then adjusts the copy in place as the semantic asks. Both overloads
 * share prepareInPlace, which picks one function for the whole run of pixels. Linear
 * premultiplication works from tables built at the first use and shared from then on; alpha itself
 * is never changed.
 */
#include "renderer/UploadPixels.h"

#include "renderer/SrgbTransfer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace vk {

namespace {

std::uint8_t toByte(float value) {
    return static_cast<std::uint8_t>(static_cast<int>(std::roundf(value)) & 0xff);
}

// Every 8-bit level decoded to linear light, and the linear value from which
// on each level rounds up to the next when encoded again: a whole atlas page
// is prepared without a power function per channel.
struct SrgbLevels {
    std::array<float, 256> decoded;
    // One threshold between each two neighbouring levels, hence 255 for 256 levels.
    std::array<float, 255> roundingUp;
};

const SrgbLevels& srgbLevels() {
    // Initialised once, even if several threads arrive together, and read-only afterwards.
    static const SrgbLevels levels = [] {
        SrgbLevels made{};
        for (std::size_t level = 0; level < made.decoded.size(); ++level)
            made.decoded[level] = vkr::decodeSrgb(static_cast<float>(level) / 255.0f);
        for (std::size_t level = 0; level < made.roundingUp.size(); ++level)
            made.roundingUp[level] = vkr::decodeSrgb((static_cast<float>(level) + 0.5f) / 255.0f);
        return made;
    }();
    return levels;
}

void premultiplyEncoded(std::uint8_t* pixel) {
    // Opaque pixels, all of a screen's, stay as they are.
    if (pixel[3] == 255)
        return;
    // A channel of 200 at alpha 128 gives 200 * 128 / 255 = 100.4, stored as 100.
    const float alpha = static_cast<float>(pixel[3]) / 255.0f;
    for (int c = 0; c < 3; ++c)
        pixel[c] = toByte(static_cast<float>(pixel[c]) * alpha);
}

void premultiplyLinear(std::uint8_t* pixel) {
    const SrgbLevels& levels = srgbLevels();
    const float alpha = static_cast<float>(pixel[3]) / 255.0f;
    for (int c = 0; c < 3; ++c) {
        // The product is taken in linear light, so results are brighter than with encoded values:
        // 255 at alpha 128 ends at about 188 instead of 128.
        const float premultiplied = levels.decoded[pixel[c]] * alpha;
        // The number of thresholds at or below the value is the encoded level. Zero lies below the
        // first one and gives 0; a value past the last gives 255. The search needs the thresholds
        // in ascending order, which they have because the sRGB curve rises.
        const auto above = std::upper_bound(levels.roundingUp.begin(), levels.roundingUp.end(),
                                            premultiplied);
        pixel[c] = static_cast<std::uint8_t>(above - levels.roundingUp.begin());
    }
}

// Prepares the copied pixels where they are.
void prepareInPlace(std::uint8_t* pixels, std::uint64_t count, vkr::TextureSemantic semantic) {
    if (semantic == vkr::TextureSemantic::Data || semantic == vkr::TextureSemantic::Premultiplied)
        return;
    const auto prepare = semantic == vkr::TextureSemantic::LinearPremultiplied ? premultiplyLinear
                                                                               : premultiplyEncoded;
    for (std::uint64_t i = 0; i < count; ++i)
        prepare(&pixels[i * 4]);
}

} // namespace

std::vector<std::uint8_t> prepareUploadPixels(const std::uint8_t* pixels, int width, int height,
                                              vkr::TextureSemantic semantic) {
    // No pixels give an empty vector, which callers can tell from a prepared image.
    if (width <= 0 || height <= 0 || !pixels)
        return {};
    const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    std::vector<std::uint8_t> prepared(pixels, pixels + count * 4);
    prepareInPlace(prepared.data(), count, semantic);
    return prepared;
}

void prepareUploadPixels(const std::uint8_t* pixels, std::uint64_t count,
                         vkr::TextureSemantic semantic, std::uint8_t* prepared) {
    // Source and destination must not overlap. The source stays unchanged, since the preparation
    // works on the copy.
    std::memcpy(prepared, pixels, static_cast<std::size_t>(count * 4));
    prepareInPlace(prepared, count, semantic);
}

} // namespace vk

/*
 * Builds an RGBA8 mip chain in a single byte buffer at construction. The constructor lays out the
 * level offsets, copies the caller's pixels in as level 0, then filters each further level from
 * the stored bytes of the one before, so levels have to be made in ascending order. Level sizes
 * are derived from the base size by repeated halving, which keeps the offsets, the filter and the
 * size queries in agreement.
 */
#include "renderer/MipChain.h"

#include "renderer/SrgbTransfer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vk {
namespace {

// Filled on the first call and shared afterwards; 256 entries cover every value a stored byte can
// hold, so each sample costs a lookup instead of a decode.
const std::array<float, 256>& srgbToLinear() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> decoded{};
        for (std::size_t i = 0; i < decoded.size(); ++i)
            decoded[i] = vkr::decodeSrgb(static_cast<float>(i) / 255.0f);
        return decoded;
    }();
    return table;
}

std::uint8_t encodeUnorm(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

std::uint8_t encodeSrgb(float linear) {
    const float clamped = std::clamp(linear, 0.0f, 1.0f);
    // Black and white averaged in linear light give 0.5, which encodes to about 0.735 and is
    // stored as 188, where averaging the bytes would give 128.
    const float encoded = clamped <= 0.0031308f ? clamped * 12.92f
                                                : 1.055f * std::pow(clamped, 1.0f / 2.4f) - 0.055f;
    return encodeUnorm(encoded);
}

int halved(int size) {
    return size > 1 ? size / 2 : 1;
}

// Where the centre of a smaller level's texel falls in the larger one: the
// texel before it and the weight of the texel after it.
struct Tap {
    int first;
    int second;
    float weight;
};

Tap tapFor(int index, int larger, int smaller) {
    // Halving 4 to 2 puts index 0 at 0.5, an even mix of texels 0 and 1. Going from 5 to 2 puts it
    // at 0.75, so texel 1 weighs 0.75.
    const float at = (static_cast<float>(index) + 0.5f) * static_cast<float>(larger) /
                         static_cast<float>(smaller) - 0.5f;
    const float floor = std::floor(at);
    const int first = static_cast<int>(floor);
    // Clamping matters when a side is already 1: both taps then name texel 0.
    return {std::clamp(first, 0, larger - 1), std::clamp(first + 1, 0, larger - 1), at - floor};
}

} // namespace

MipChain::MipChain(const std::uint8_t* pixels, int width, int height, std::uint32_t levels,
                   bool srgb)
    : width_(width)
    , height_(height) {
    std::size_t total = 0;
    for (std::uint32_t level = 0; level < levels; ++level) {
        // Offsets are in bytes: a 4x2 image with three levels gets 0, 32 and 40, for a total of
        // 44.
        offsets_.push_back(total);
        total += static_cast<std::size_t>(widthOf(level)) * static_cast<std::size_t>(heightOf(level)) * 4;
    }
    bytes_.resize(total);
    std::memcpy(bytes_.data(), pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::uint32_t level = 1; level < levels; ++level)
        filterLevel(level, srgb);
}

int MipChain::widthOf(std::uint32_t level) const {
    int size = width_;
    for (std::uint32_t i = 0; i < level; ++i)
        size = halved(size);
    return size;
}

int MipChain::heightOf(std::uint32_t level) const {
    int size = height_;
    for (std::uint32_t i = 0; i < level; ++i)
        size = halved(size);
    return size;
}

void MipChain::filterLevel(std::uint32_t level, bool srgb) {
    const int sourceWidth = widthOf(level - 1);
    const int sourceHeight = heightOf(level - 1);
    const int targetWidth = widthOf(level);
    const int targetHeight = heightOf(level);
    const std::uint8_t* source = bytes_.data() + offsets_[level - 1];
    std::uint8_t* target = bytes_.data() + offsets_[level];
    const std::array<float, 256>& decoded = srgbToLinear();
    const auto channel = [&](int x, int y, int c) {
        const std::uint8_t stored = source[(static_cast<std::size_t>(y) * sourceWidth + x) * 4 + c];
        // Alpha is the fourth channel and skips the sRGB curve here and on the way back.
        return srgb && c < 3 ? decoded[stored] : static_cast<float>(stored) / 255.0f;
    };
    for (int y = 0; y < targetHeight; ++y) {
        const Tap row = tapFor(y, sourceHeight, targetHeight);
        for (int x = 0; x < targetWidth; ++x) {
            const Tap column = tapFor(x, sourceWidth, targetWidth);
            for (int c = 0; c < 4; ++c) {
                const float top = channel(column.first, row.first, c) * (1.0f - column.weight) +
                                  channel(column.second, row.first, c) * column.weight;
                const float bottom = channel(column.first, row.second, c) * (1.0f - column.weight) +
                                     channel(column.second, row.second, c) * column.weight;
                const float value = top * (1.0f - row.weight) + bottom * row.weight;
                target[(static_cast<std::size_t>(y) * targetWidth + x) * 4 + c] =
                    srgb && c < 3 ? encodeSrgb(value) : encodeUnorm(value);
            }
        }
    }
}

} // namespace vk

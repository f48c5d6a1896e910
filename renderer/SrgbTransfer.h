#pragma once

#include <array>
#include <cmath>

namespace vkr {

// An sRGB-encoded channel from 0 to 1 in linear light.
inline float decodeSrgb(float encoded) {
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

// A clear colour given in sRGB: red, green and blue in linear light, alpha as given.
inline std::array<float, 4> linearClearColour(const std::array<float, 4>& colour) {
    return {decodeSrgb(colour[0]), decodeSrgb(colour[1]), decodeSrgb(colour[2]), colour[3]};
}

} // namespace vkr

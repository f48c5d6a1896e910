#pragma once

#include <cmath>

namespace vkr {

// An sRGB-encoded channel from 0 to 1 in linear light.
inline float decodeSrgb(float encoded) {
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

} // namespace vkr

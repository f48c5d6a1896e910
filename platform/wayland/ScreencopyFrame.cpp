/*
 * Checks a described frame before memory is made for it, and converts its pixels to packed RGBA.
 */
#include "platform/wayland/ScreencopyFrame.h"

#include <wayland-client-protocol.h>

#include <utility>

namespace {

// The format names run from the high byte of a little-endian pixel, so ABGR lies in memory as R,
// G, B, A.
bool redFirst(uint32_t format) {
    return format == WL_SHM_FORMAT_ABGR8888 || format == WL_SHM_FORMAT_XBGR8888;
}

bool fourBytesPerPixel(uint32_t format) {
    return redFirst(format) || format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888;
}

} // namespace

// The products are 64-bit: in 32 bits a width of 2^30 times 4 would wrap to 0 and pass the stride
// check.
bool ScreencopyFrame::acceptable() const {
    return fourBytesPerPixel(format) && width > 0 && height > 0 &&
           uint64_t{stride} >= uint64_t{width} * 4 && bytes() <= maxBytes;
}

std::vector<uint8_t> ScreencopyFrame::toRgba(const uint8_t* pixels) const {
    std::vector<uint8_t> rgba(std::size_t{width} * height * 4);
    const bool swap = !redFirst(format);
    uint8_t* out = rgba.data();
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t source = yInvert ? height - 1 - row : row;
        const uint8_t* in = pixels + std::size_t{source} * stride;
        for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = in[swap ? 2 : 0];
            out[1] = in[1];
            out[2] = in[swap ? 0 : 2];
            out[3] = 255;
        }
    }
    return rgba;
}

/*
 * Scales RGBA8 images by bilinear interpolation, one axis at a time. The taps of all output
 * columns and rows are computed once up front; each output row then blends two source rows through
 * the shared column taps. Stop requests are looked at between rows, so a row once begun is
 * finished.
 */
#include "images/Resize.h"
#include "images/PixelLanes.h"

#include <vector>

namespace Vorel {

namespace {

// The two source positions an output position falls between, and the
// weight of the second.
struct Tap {
    int first = 0;
    int second = 0;
    float weight = 0;
};

std::vector<Tap> tapsAlong(int sourceSize, int size) {
    std::vector<Tap> taps(static_cast<std::size_t>(size));
    const float scale = static_cast<float>(sourceSize) / static_cast<float>(size);
    for (int i = 0; i < size; ++i) {
        // Maps the centre of the output pixel into source coordinates. From 4 pixels to 2 the
        // scale is 2 and the positions are 0.5 and 2.5, so output 0 blends pixels 0 and 1 equally.
        const float s = scale * (static_cast<float>(i) + 0.5f) - 0.5f;
        Tap& tap = taps[static_cast<std::size_t>(i)];
        // Enlarging puts the first positions before pixel 0 (2 to 4 pixels starts at -0.25); they
        // keep first 0 and weight 0, which repeats the edge pixel.
        if (s >= 0) {
            tap.first = static_cast<int>(s);
            tap.weight = s - static_cast<float>(tap.first);
        }
        // On the last pixel both taps name the same one, so the blend never reads past the edge.
        tap.second = tap.first + 1 >= sourceSize ? tap.first : tap.first + 1;
    }
    return taps;
}

PixelReals pixelAt(const std::uint8_t* row, int column) {
    return __builtin_convertvector(widenPixel(row + static_cast<std::size_t>(column) * 4),
                                   PixelReals);
}

// One output row; each lane computes exactly the scalar expression of its
// channel, so the result is the same to the bit.
void resizeRow(const std::uint8_t* top, const std::uint8_t* bottom, float fy,
               const std::vector<Tap>& columns, std::uint8_t* out) {
    const float gy = 1.0f - fy;
    for (const Tap& c : columns) {
        const float fx = c.weight;
        const float gx = 1.0f - fx;
        // The added 0.5 makes the truncating conversion below round to nearest.
        const PixelReals value = pixelAt(top, c.first) * (gx * gy) + pixelAt(top, c.second) * (fx * gy) +
                            pixelAt(bottom, c.first) * (gx * fy) +
                            pixelAt(bottom, c.second) * (fx * fy) + 0.5f;
        // The weights sum to 1: every value lies in 0..255.
        narrowPixel(__builtin_convertvector(value, PixelLanes), out);
        out += 4;
    }
}

} // namespace

void resizeBilinear(const PixelView& source, std::span<std::uint8_t> out, int width, int height,
                    std::stop_token stop) {
    // Also keeps tapsAlong from dividing by a size of 0.
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0)
        return;
    const std::vector<Tap> columns = tapsAlong(source.width, width);
    const std::vector<Tap> rows = tapsAlong(source.height, height);
    const std::size_t sourceRow = static_cast<std::size_t>(source.width) * 4;
    const std::size_t outRow = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height && !stop.stop_requested(); ++y) {
        const Tap& r = rows[static_cast<std::size_t>(y)];
        resizeRow(source.pixels + static_cast<std::size_t>(r.first) * sourceRow,
                  source.pixels + static_cast<std::size_t>(r.second) * sourceRow, r.weight, columns,
                  out.data() + static_cast<std::size_t>(y) * outRow);
    }
}

} // namespace Vorel

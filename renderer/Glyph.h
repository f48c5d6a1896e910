#pragma once

#include "app/AABB.h"

#include <cstdint>

namespace vkr {

// One rasterised glyph as text layout uses it. Measurements are in logical
// pixels; `textureRect` is in atlas pixels of the glyph's page.
struct Glyph {
    // Horizontal pen advance.
    float advance = 0.0f;
    // Side-bearing deltas of the hinted glyph (26.6 fixed point, raster size).
    std::int32_t lsbDelta = 0;
    std::int32_t rsbDelta = 0;
    // Ink box relative to the pen on the baseline, y growing downwards.
    AABB bounds;
    // The glyph's bitmap inside its atlas page, margin excluded.
    AABB textureRect;
};

} // namespace vkr

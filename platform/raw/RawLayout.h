#pragma once

#include "app/Point.h"
#include "compositor/OutputMetadata.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tesk {

// One output's place in the session's layout: integer pixels, never
// overlapping another output.
struct LayoutRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    static LayoutRect of(const OutputMetadata& metadata);
};

// An origin for an output of `width` x `height` beside `others`: right of
// the rightmost one without a position, else at the position (truncated
// toward zero); empty with the reason when it does not fit.
std::optional<LayoutRect> placeInLayout(const std::vector<LayoutRect>& others,
                                        std::optional<Point> position, std::int32_t width,
                                        std::int32_t height, std::string& error);

// The rectangle `moved` gets at `origin`, or empty when that is out of range
// or overlaps one of `others`.
std::optional<LayoutRect> moveInLayout(const std::vector<LayoutRect>& others,
                                       const LayoutRect& moved, Point origin);

// Edges that touch do not overlap; sums are taken in 64 bits.
bool layoutOverlap(const LayoutRect& a, const LayoutRect& b);
bool overlapsAny(const LayoutRect& rect, const std::vector<LayoutRect>& others);

} // namespace Tesk

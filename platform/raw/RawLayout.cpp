/*
 * Places output rectangles in a shared integer pixel layout and refuses those that would leave
 * int32 or overlap a neighbour. A requested position, or the spot right of the existing outputs,
 * becomes a candidate rectangle, whose size and far edges are checked before the overlap test.
 * Placing a new output reports a reason on refusal, while moving an existing one just returns
 * empty. Nothing here keeps state; the caller passes in the other rectangles.
 */
#include "platform/raw/RawLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tesk {

namespace {

constexpr const char* exceedsInt32 = "Raw output layout exceeds int32 coordinates";
constexpr const char* outsideRange = "Raw output position is outside the supported coordinate range";
constexpr const char* rectanglesOverlap = "Raw output rectangles overlap";
constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t int32Min = std::numeric_limits<std::int32_t>::min();

// Widening x before adding keeps the sum exact: x 2147483000 plus width 1920 gives 2147484920,
// which int32 could not hold.
std::int64_t rightEdge(const LayoutRect& rect) {
    return std::int64_t{rect.x} + rect.width;
}

std::int64_t bottomEdge(const LayoutRect& rect) {
    return std::int64_t{rect.y} + rect.height;
}

// Compared as double because a float would round 2147483647 up to 2147483648 and let that value
// through, which the later cast to int32 cannot represent.
bool coordinateInRange(float value) {
    return std::isfinite(value) && value >= static_cast<double>(int32Min) &&
           static_cast<double>(value) <= static_cast<double>(int32Max);
}

std::optional<LayoutRect> originAt(Point position, std::int32_t width, std::int32_t height) {
    if (!coordinateInRange(position.x) || !coordinateInRange(position.y)) {
        return std::nullopt;
    }
    // The range check above keeps these casts defined; 10.9 becomes 10 and -10.9 becomes -10.
    return LayoutRect{static_cast<std::int32_t>(std::trunc(position.x)),
                      static_cast<std::int32_t>(std::trunc(position.y)), width, height};
}

bool sizeFits(const LayoutRect& rect) {
    return rect.width >= 1 && rect.height >= 1 && rightEdge(rect) <= int32Max &&
           bottomEdge(rect) <= int32Max;
}

std::optional<LayoutRect> besideOthers(const std::vector<LayoutRect>& others, std::int32_t width,
                                       std::int32_t height, std::string& error) {
    // Starting at 0 puts the output at 0 when there are no others or they end left of it; edges at
    // 1920 and 4480 give 4480.
    std::int64_t x = 0;
    for (const LayoutRect& other : others) {
        x = std::max(x, rightEdge(other));
    }
    if (x > int32Max) {
        error = exceedsInt32;
        return std::nullopt;
    }
    return LayoutRect{static_cast<std::int32_t>(x), 0, width, height};
}

} // namespace

LayoutRect LayoutRect::of(const OutputMetadata& metadata) {
    return {metadata.x, metadata.y, metadata.width, metadata.height};
}

bool layoutOverlap(const LayoutRect& a, const LayoutRect& b) {
    // The comparisons are strict: for a rectangle from 0 to 1920 and one starting at 1920, 1920 <
    // 1920 fails, so neighbours may sit side by side.
    return a.x < rightEdge(b) && b.x < rightEdge(a) && a.y < bottomEdge(b) && b.y < bottomEdge(a);
}

bool overlapsAny(const LayoutRect& rect, const std::vector<LayoutRect>& others) {
    return std::any_of(others.begin(), others.end(),
                       [&](const LayoutRect& other) { return layoutOverlap(rect, other); });
}

std::optional<LayoutRect> placeInLayout(const std::vector<LayoutRect>& others,
                                        std::optional<Point> position, std::int32_t width,
                                        std::int32_t height, std::string& error) {
    std::optional<LayoutRect> placed;
    if (position) {
        placed = originAt(*position, width, height);
        if (!placed) {
            error = outsideRange;
            return std::nullopt;
        }
    } else {
        placed = besideOthers(others, width, height, error);
        if (!placed) {
            return std::nullopt;
        }
    }
    if (!sizeFits(*placed)) {
        error = exceedsInt32;
        return std::nullopt;
    }
    if (overlapsAny(*placed, others)) {
        error = rectanglesOverlap;
        return std::nullopt;
    }
    return placed;
}

std::optional<LayoutRect> moveInLayout(const std::vector<LayoutRect>& others,
                                       const LayoutRect& moved, Point origin) {
    // The caller must leave the moved output's old rectangle out of others, or a short move would
    // count as overlapping itself.
    std::optional<LayoutRect> placed = originAt(origin, moved.width, moved.height);
    if (!placed || !sizeFits(*placed) || overlapsAny(*placed, others)) {
        return std::nullopt;
    }
    return placed;
}

} // namespace Tesk

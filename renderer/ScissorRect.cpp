/*
 * Computes pixel clip rectangles by working with edges instead of offset and extent. Both
 * intersect and cover reduce their input to left, top, right and bottom in 64 bits, and fromEdges
 * alone clamps them and builds the VkRect2D, so the range and empty-result rules are kept in one
 * place.
 */
#include "renderer/ScissorRect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vorel {
namespace {

constexpr std::int64_t maxCoordinate = 2147483647;

std::int64_t clampCoordinate(std::int64_t value) {
    return std::clamp<std::int64_t>(value, 0, maxCoordinate);
}

VkRect2D fromEdges(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    // Edges are clamped before the size is taken, so a cut-off part also leaves the width: left -5
    // and right 10 give offset 0 and width 10, not 15.
    left = clampCoordinate(left);
    top = clampCoordinate(top);
    right = clampCoordinate(right);
    bottom = clampCoordinate(bottom);
    if (left >= right || top >= bottom)
        return {{0, 0}, {0, 0}};
    return {{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top)},
            {static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top)}};
}

} // namespace

VkRect2D ScissorRect::intersect(const VkRect2D& a, const VkRect2D& b) {
    const std::int64_t left = std::max<std::int64_t>(a.offset.x, b.offset.x);
    const std::int64_t top = std::max<std::int64_t>(a.offset.y, b.offset.y);
    // An extent may be as large as 4294967295, so offset plus extent is widened before the
    // addition.
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{a.offset.x} + a.extent.width,
                                                      std::int64_t{b.offset.x} + b.extent.width);
    const std::int64_t bottom = std::min<std::int64_t>(
        std::int64_t{a.offset.y} + a.extent.height, std::int64_t{b.offset.y} + b.extent.height);
    return fromEdges(left, top, right, bottom);
}

VkRect2D ScissorRect::cover(const AABB& bounds, const glm::mat4& transform, int bufferScale) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    bool finite = true;
    for (const float x : {bounds.min.x, bounds.max.x}) {
        for (const float y : {bounds.min.y, bounds.max.y}) {
            // The corner lies at z = 0, so the third column drops out; there is no division by w.
            // All four corners are needed because a rotation can make any of them the extreme.
            const glm::vec4 p = transform[0] * x + transform[1] * y + transform[3];
            // Comparisons with NaN are false, so min and max would silently skip such a corner;
            // the flag records it.
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
            minX = std::min<double>(minX, p.x);
            minY = std::min<double>(minY, p.y);
            maxX = std::max<double>(maxX, p.x);
            maxY = std::max<double>(maxY, p.y);
        }
    }
    const double scale = std::max(bufferScale, 1);
    const double x0 = minX * scale, y0 = minY * scale, x1 = maxX * scale, y1 = maxY * scale;
    if (!finite || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
        x0 >= x1 || y0 >= y1)
        return {{0, 0}, {0, 0}};
    // Beyond the coordinate range the clamp decides; the conversion must not overflow.
    const auto whole = [](double value) {
        return static_cast<std::int64_t>(std::clamp(value, -1.0, double(maxCoordinate) + 1.0));
    };
    // Rounding outwards keeps partly covered pixels: x from 0.5 to 10.25 at scale 2 becomes 1 to
    // 20.5, hence edges 1 and 21.
    return fromEdges(whole(std::floor(x0)), whole(std::floor(y0)), whole(std::ceil(x1)),
                     whole(std::ceil(y1)));
}

} // namespace Vorel

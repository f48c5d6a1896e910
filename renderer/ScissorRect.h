#pragma once

#include "app/AABB.h"

#include <vulkan/vulkan_core.h>

#include <glm/mat4x4.hpp>

namespace Vorel {

// Clip rectangles in pixels of the render target. Every result lies within
// [0, 2147483647] on both axes; an empty result is (0, 0, 0, 0), which clips
// everything away.
class ScissorRect {
public:
    // The two rectangles' overlap, with sums taken in 64 bits.
    static VkRect2D intersect(const VkRect2D& a, const VkRect2D& b);
    // The whole pixels covering `bounds` under the 2D part of `transform`,
    // scaled by the buffer scale (at least 1). Non-finite corners give the
    // empty rectangle.
    static VkRect2D cover(const AABB& bounds, const glm::mat4& transform, int bufferScale);
    static bool empty(const VkRect2D& rect) { return rect.extent.width == 0 || rect.extent.height == 0; }
};

} // namespace Vorel

#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

namespace Vorel {

// Logical window coordinates (origin top left, y down, logical pixels) to
// Vulkan normalised device coordinates and back.
class CoordinateTransform {
public:
    // Maps (x, y) to (2x/width - 1, 2y/height - 1), z unchanged. Sizes of 0
    // give non-finite entries; callers pass at least 1.
    static glm::mat4 createLogicalToNDCTransform(float width, float height);
    static glm::vec2 logicalToNDC(const glm::vec2& p, float width, float height);
    static glm::vec2 ndcToLogical(const glm::vec2& p, float width, float height);
};

} // namespace Vorel

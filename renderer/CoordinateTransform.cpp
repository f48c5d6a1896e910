#include "renderer/CoordinateTransform.h"

namespace Vorel {

glm::mat4 CoordinateTransform::createLogicalToNDCTransform(float width, float height) {
    const float sx = 2.0f / width;
    const float sy = 2.0f / height;
    // The zero entries are scale times zero, so an infinite scale shows as NaN.
    return glm::mat4(sx, sx * 0.0f, sx * 0.0f, sx * 0.0f, sy * 0.0f, sy, sy * 0.0f, sy * 0.0f, 0.0f,
                     0.0f, 1.0f, 0.0f, -1.0f, -1.0f, 0.0f, 1.0f);
}

glm::vec2 CoordinateTransform::logicalToNDC(const glm::vec2& p, float width, float height) {
    return p / glm::vec2(width, height) * 2.0f - glm::vec2(1.0f);
}

glm::vec2 CoordinateTransform::ndcToLogical(const glm::vec2& p, float width, float height) {
    return (p + glm::vec2(1.0f)) * glm::vec2(width, height) * 0.5f;
}

} // namespace Vorel

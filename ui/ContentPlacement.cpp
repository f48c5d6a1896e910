/*
 * Computes where content sits in an element's bounds and builds the matching transform.
 * contentPosition works in canvas coordinates; renderableToElement then makes the result relative
 * to the element and passes it to the renderable.
 */
#include "ui/ContentPlacement.h"

#include "scene/Renderable.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace Vorel::ContentPlacement {

namespace {

// Room is negative when the content is larger than the bounds: at -40, centring gives -20, so it
// overhangs equally on both sides.
float alignedOffset(int32_t alignment, float room) {
    switch (alignment) {
    case 1:
        return 0.5f * room;
    case 2:
        return room;
    default:
        return 0.0f;
    }
}

} // namespace

Point contentPosition(const UiElement& element, const AABB& content) {
    const AABB& bounds = element.bounds;
    if (element.contentFill) {
        return bounds.min;
    }
    Point position(
        bounds.min.x + alignedOffset(element.contentAlignX, bounds.size.x - content.size.x),
        bounds.min.y + alignedOffset(element.contentAlignY, bounds.size.y - content.size.y));
    // With bounds from 0 to 100 and content 140 wide, centring gives -20, which this moves to 0,
    // so the whole excess lies on the right.
    if (element.contentPositioning == 1) {
        // Starts no further left (up) than the bounds and, where it fits,
        // ends no further right (down).
        position.x = std::min(std::max(bounds.max.x - content.size.x, bounds.min.x),
                              std::max(bounds.min.x, position.x));
        position.y = std::min(std::max(bounds.max.y - content.size.y, bounds.min.y),
                              std::max(bounds.min.y, position.y));
    }
    return position;
}

glm::mat4 renderableToElement(const UiElement& element) {
    const Renderable* renderable = element.renderable.get();
    if (!renderable) {
        return glm::mat4(1.0f);
    }
    const AABB content = renderable->getContentAlignmentBoundsAABB();
    // Subtracting content.min brings the content's own corner, which need not be at zero, onto the
    // chosen position.
    const Point offset = contentPosition(element, content) - content.min - element.origin();
    return renderable->getLogicalTransform(
        glm::translate(glm::mat4(1.0f), glm::vec3(offset.x, offset.y, 0.0f)));
}

} // namespace Vorel::ContentPlacement

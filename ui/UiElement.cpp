/*
 * Tests points half-open, so elements sharing only an edge never both match.
 */
#include "ui/UiElement.h"

namespace Vorel {

bool UiElement::contains(Point point) const {
    return bounds.min.x <= point.x && point.x < bounds.max.x && bounds.min.y <= point.y &&
           point.y < bounds.max.y;
}

} // namespace Vorel

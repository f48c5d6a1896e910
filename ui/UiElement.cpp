#include "ui/UiElement.h"

#include <algorithm>

namespace Vorel {

bool UiElement::containsChild(uint64_t childId) const {
    return std::find(children.begin(), children.end(), childId) != children.end();
}

bool UiElement::contains(Point point) const {
    return bounds.min.x <= point.x && point.x < bounds.max.x && bounds.min.y <= point.y &&
           point.y < bounds.max.y;
}

} // namespace Vorel

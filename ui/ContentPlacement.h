#pragma once

#include "app/AABB.h"
#include "app/Point.h"
#include "ui/UiElement.h"

#include <glm/mat4x4.hpp>

// Where an element's renderable is drawn within the element: its content
// box placed by the element's content alignment, then the renderable's own
// transform. Drawing and the queries that answer in the element's
// coordinates (those of an input event's local point) share it.
namespace Vorel::ContentPlacement {

// Where the content's corner goes in the element's bounds (canvas coordinates).
Point contentPosition(const UiElement& element, const AABB& content);

// From the renderable's own coordinates to the element's, whose origin is
// the corner of its bounds; identity without a renderable.
glm::mat4 renderableToElement(const UiElement& element);

} // namespace Vorel::ContentPlacement

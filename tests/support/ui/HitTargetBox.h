#pragma once

#include "app/AABB.h"
#include "app/Point.h"
#include "ui/UserInterface.h"

#include <cstdint>

namespace TeskTest {

// Gives `ui` a root with one hit-target box from (0, 0) to (width, height)
// in it, and returns the box's id: the smallest tree that input reaches.
inline std::int32_t addHitTargetBox(Vorel::UserInterface& ui, float width, float height) {
    const std::int32_t root = ui.createElement();
    ui.attach(root);
    const std::int32_t box = ui.createElement();
    ui.attach(root, static_cast<std::uint64_t>(box));
    Vorel::UiElement& element = *ui.findElement(box);
    element.item.hasAabb = true;
    element.item.aabb = AABB(Point(0, 0), Point(width, height));
    element.hitTarget = true;
    return box;
}

} // namespace TeskTest

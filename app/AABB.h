#pragma once

#include "app/Point.h"

// Axis-aligned box: the two corners and the derived half size, size and centre.
struct AABB {
    Point min;
    Point max;
    Point halfSize;
    Point size;
    Point centre;

    AABB() = default;
    // From two opposite corners given in any order.
    AABB(const Point& corner, const Point& oppositeCorner);
};

static_assert(sizeof(AABB) == 5 * sizeof(Point), "AABB is five points, nothing more");

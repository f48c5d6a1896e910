/*
 * Derives size, half size and centre in that order, each needing the previous.
 */
#include "app/AABB.h"

AABB::AABB(const Point& corner, const Point& oppositeCorner)
    : min(Point::min(corner, oppositeCorner))
    , max(Point::max(corner, oppositeCorner)) {
    size = max - min;
    halfSize = size * 0.5f;
    centre = min + halfSize;
}

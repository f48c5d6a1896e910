#pragma once

#include "app/AABB.h"
#include "app/Point.h"
#include "native/tesk_ui.h"

// Conversions between the C records of the UI functions and the tree's types.
namespace Vorel::UiRecords {

// A NaN coordinate makes the point (0, 0).
inline Point toPoint(TeskUiPoint point) {
    return Point(point.x, point.y);
}

inline TeskUiPoint toRecord(const Point& point) {
    return TeskUiPoint{point.x, point.y};
}

// The box spanned by the record's min and max, in either order.
inline AABB toAabb(const TeskUiAabb& box) {
    return AABB(toPoint(box.min), toPoint(box.max));
}

inline TeskUiAabb toRecord(const AABB& box) {
    return TeskUiAabb{toRecord(box.min), toRecord(box.max), toRecord(box.centre), toRecord(box.size)};
}

} // namespace Vorel::UiRecords

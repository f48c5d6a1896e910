#pragma once

#include "app/Point.h"

#include <cmath>

namespace Vorel {

// Script values reach layout settings unchecked: a number that is not
// finite counts as 0, so that no NaN or infinity enters the layout.
inline float finiteOrZero(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

inline Point finitePoint(Point point) {
    return Point(finiteOrZero(point.x), finiteOrZero(point.y));
}

} // namespace Vorel

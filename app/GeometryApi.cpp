#include "app/FloatNarrowing.h"
#include "app/Point.h"
#include "app/tesk_geometry.h"

namespace {

Point validated(TeskPoint point) {
    return {point.x, point.y};
}

} // namespace

float tesk_geometry_bearing(TeskPoint a, TeskPoint b) {
    const float degrees = validated(a).bearing(validated(b)).degrees();
    // Just below a full turn can round up to 360 in float: that is north.
    return degrees >= 360.0f ? 0.0f : degrees;
}

float tesk_geometry_bearing_to(TeskPoint a, TeskPoint b) {
    return tesk_geometry_bearing(b, a);
}

float tesk_geometry_distance(TeskPoint a, TeskPoint b) {
    return narrowToFloat(validated(a).to(validated(b)));
}

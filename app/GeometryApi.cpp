#include "app/Point.h"
#include "app/tesk_geometry.h"

namespace {

Point validated(TeskPoint point) {
    return {point.x, point.y};
}

} // namespace

float tesk_geometry_bearing(TeskPoint a, TeskPoint b) {
    return validated(a).bearing(validated(b)).degrees();
}

float tesk_geometry_bearing_to(TeskPoint a, TeskPoint b) {
    return tesk_geometry_bearing(b, a);
}

float tesk_geometry_distance(TeskPoint a, TeskPoint b) {
    return static_cast<float>(validated(a).to(validated(b)));
}

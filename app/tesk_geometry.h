#pragma once

/* Geometry and random C API. Coordinates follow the screen: y grows downwards,
   bearings run clockwise from north (negative y). Angles are in degrees. */

#include "app/TeskExport.h"

#include <stdint.h>

typedef struct TeskPoint {
    float x;
    float y;
} TeskPoint;

/* A point with a NaN coordinate counts as (0, 0). */
/* Bearing from a to b, 0 up to 360; identical points give 0. */
TESK_API float tesk_geometry_bearing(TeskPoint a, TeskPoint b);
/* Bearing from b to a. */
TESK_API float tesk_geometry_bearing_to(TeskPoint a, TeskPoint b);
TESK_API float tesk_geometry_distance(TeskPoint a, TeskPoint b);

/* Uniform integer between a and b, both included, in either order. */
TESK_API int32_t tesk_random_get_int(int32_t a, int32_t b);
/* Uniform between a (included) and b (excluded up to rounding). */
TESK_API float tesk_random_get_float(float a, float b);
/* angle plus a uniform offset in [-spread, spread) degrees; not wrapped into [0, 360). */
TESK_API float tesk_random_get_angle(int32_t angle, float spread);

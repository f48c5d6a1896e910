#pragma once

#include "app/FloatNarrowing.h"

#include <cstdint>

// An angle in radians. The tag marks where an angle came from (1 for angles
// computed by the geometry and random code); it is carried along with the
// value but never read by angle arithmetic.
struct Angle {
    static constexpr double degreesPerRadian = 57.29577951308232;
    static constexpr double fullTurn = 6.283185307179586;

    std::uint8_t tag = 0;
    double value = 0.0;

    static constexpr Angle fromDegrees(double degrees, std::uint8_t tag) {
        return {tag, degrees / degreesPerRadian};
    }

    // Degrees as they cross the C boundary: the double product rounded to float.
    constexpr float degrees() const { return narrowToFloat(value * degreesPerRadian); }
};

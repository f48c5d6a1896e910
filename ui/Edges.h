#pragma once

#include <cmath>

namespace Vorel {

// Script values reach layout settings unchecked: a number that is not
// finite counts as 0, so that no NaN or infinity enters the layout.
inline float finiteOrZero(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

// A margin or padding: four widths in canvas units.
struct Edges {
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;

    Edges finite() const {
        return {finiteOrZero(top), finiteOrZero(right), finiteOrZero(bottom), finiteOrZero(left)};
    }
};

} // namespace Vorel

#pragma once

#include "ui/FiniteNumber.h"

namespace Vorel {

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

#pragma once

#include <limits>

// A double beyond the float range becomes the infinity of its sign instead of
// an undefined conversion; NaN and values within the range convert as usual.
constexpr float narrowToFloat(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -largest) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

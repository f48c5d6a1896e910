/*
 * Numbers the gesture kinds from 0 without gaps, so a kind can index arrays directly.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Vorel {

// The gesture kinds; handler arrays are indexed by them.
enum class InputKind : uint32_t {
    Press = 0,
    Activate = 1,
    Hover = 2,
    Drag = 3,
    Scroll = 4,
    LongPress = 5,
    DoubleActivate = 6,
    Transform = 7,
};

inline constexpr std::size_t inputKindCount = 8;

// Must follow the enum's order; a new kind also needs inputNames and inputKindCount extended.
inline constexpr std::array<const char*, inputKindCount> inputNames{
    "Press", "Activate", "Hover", "Drag", "Scroll", "LongPress", "DoubleActivate", "Transform"};

constexpr std::size_t kindIndex(InputKind kind) {
    return static_cast<std::size_t>(kind);
}

} // namespace Vorel

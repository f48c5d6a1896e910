#pragma once

#include <array>

namespace Module::UserInterfaceInternal {

// The input kinds 0 to 7 of the C layer, by name.
inline constexpr std::array<const char*, 8> inputKindNames{
    "Press", "Activate", "Hover", "Drag", "Scroll", "LongPress", "DoubleActivate", "Transform"};

inline constexpr int pressKind = 0;
inline constexpr int hoverKind = 2;
inline constexpr int dragKind = 3;
inline constexpr int scrollKind = 4;
inline constexpr int transformKind = 7;

} // namespace Module::UserInterfaceInternal

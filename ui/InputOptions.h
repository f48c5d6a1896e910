#pragma once

#include <cstdint>
#include <optional>

namespace Vorel {

// Gesture thresholds of a window or of one element. Distances are in surface
// pixels, times in milliseconds.
struct InputOptions {
    // Which fields an element override sets.
    enum Field : uint32_t {
        Buttons = 1,
        MouseTolerance = 2,
        TouchTolerance = 4,
        LongPressMs = 8,
        DoubleActivateMs = 16,
        DragAxis = 32,
        BlockInput = 64,
        AllFields = 127,
    };

    // Bit i accepts button i; bit 5 stands for every button from 5 on.
    uint32_t buttons = 1;
    float mouseTolerance = 6.0f;
    float touchTolerance = 10.0f;
    double longPressMs = 500.0;
    double doubleActivateMs = 300.0;
    // 'a' any direction, 'x' horizontal only, 'y' vertical only.
    char dragAxis = 'a';
    // Takes part in every press inside it, whatever the button or handlers.
    bool blockInput = false;
    uint32_t fields = AllFields;

    bool acceptsButton(int32_t button) const;
    float tolerance(bool touch) const { return touch ? touchTolerance : mouseTolerance; }
};

// The base with every field the override marks in its `fields` taken from the
// override; the result keeps the base's `fields`.
InputOptions effectiveInputOptions(const InputOptions& base, const std::optional<InputOptions>& override);

} // namespace Vorel

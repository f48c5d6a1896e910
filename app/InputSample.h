#pragma once

#include "app/Point.h"
#include "app/SteadyClock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Vorel {

// One raw pointer, touch or wheel event of one window, as a backend reports it.
struct InputSample {
    enum Kind : int32_t {
        Press = 0,
        Move = 1,
        Release = 2,
        Cancel = 3,
        Leave = 4,
        Scroll = 5,
        AxisStop = 6,
        FrameEnd = 7,
    };

    // Axes of an axis stop: 1 horizontal, 2 vertical.
    uint32_t axes = 0;
    int32_t kind = Move;
    uint32_t windowId = 0;
    // "mouse", or the decimal touch point; "*" in a leave or cancel: every pointer.
    std::string pointerId = "mouse";
    // "*" in a cancel: every device.
    std::string device = "mouse";
    // "touch" for touch contacts; anything else follows the mouse rules.
    std::string source = "mouse";
    int32_t button = 0;
    // Surface pixels.
    Point position;
    Point delta;
    // False when the backend had no coordinates; the last known ones are kept.
    bool hasPosition = true;
    // Part of a backend input frame closed by a FrameEnd sample.
    bool framed = false;
    // Steady clock, milliseconds.
    double timestamp = steadyNowMs();
    uint32_t modifiers = 0;
    std::optional<float> pressure;
    std::optional<float> orientation;
    std::optional<Point> contactSize;
    // "pixel" or "step".
    std::string deltaUnit = "pixel";
    // "unknown", "wheel", "finger" or "continuous".
    std::string axisSource = "unknown";
    std::string cancelReason = "canceled";

    // Device and pointer: the key of hover state.
    std::string pointerKey() const { return device + ":" + pointerId; }
    // Source, device and pointer: one entry of an event's pointer list.
    std::string pointerName() const { return source + ":" + device + ":" + pointerId; }
    bool isTouch() const { return source == "touch"; }
};

} // namespace Vorel

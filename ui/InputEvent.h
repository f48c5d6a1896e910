#pragma once

#include "app/Point.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vorel {

// One gesture event as handed to an element or window handler.
struct InputEvent {
    uint32_t kind = 0;
    std::string phase;
    std::string interactionId;
    std::string source;
    std::string button;
    std::string reason;
    std::string unit;
    std::string scrollSource;
    std::vector<std::string> pointerIds;
    uint32_t windowId = 0;
    int32_t targetId = -1;
    int32_t ownerId = -1;
    uint32_t modifiers = 0;
    bool inside = false;
    double timestamp = 0.0;
    // Surface pixels.
    Point position;
    // Canvas units.
    Point canvas;
    // Canvas units relative to the owner element's origin.
    Point local;
    // Surface pixels, like the two displacements below.
    Point start;
    Point delta;
    Point displacement;
    Point scroll;
    Point translation;
    float scale = 1.0f;
    float rotation = 0.0f;
    bool nativeScroll = false;
    bool coasting = false;
    Point scrollOffset;
    Point scrollLimit;
    Point velocity;
    std::optional<Point> world;
    std::optional<Point> startWorld;
    std::optional<float> pressure;
    std::optional<float> contactOrientation;
    std::optional<Point> contactSize;
};

} // namespace Vorel

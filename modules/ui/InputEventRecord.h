#pragma once

// An input event copied out of the C layer's record, which is valid only
// during its callback, so that it can travel to the script thread.

#include "app/Point.h"
#include "native/tesk_ui.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Module::UserInterfaceInternal {

struct InputEventRecord {
    explicit InputEventRecord(const VorelInputEvent& event);

    int32_t kind;
    std::string phase;
    std::string interactionId;
    std::string source;
    std::string button;
    std::string reason;
    std::string unit;
    std::string scrollSource;
    std::vector<std::string> pointerIds;
    uint32_t windowId;
    int32_t targetId;
    int32_t ownerId;
    uint32_t modifiers;
    bool inside;
    double timestamp;
    Point position;
    Point canvas;
    Point local;
    Point start;
    Point delta;
    Point displacement;
    Point scroll;
    Point translation;
    float scale;
    float rotation;
    bool nativeScroll;
    bool coasting;
    Point scrollOffset;
    Point scrollLimit;
    Point velocity;
    std::optional<Point> world;
    std::optional<Point> startWorld;
    std::optional<float> pressure;
    std::optional<float> contactOrientation;
    std::optional<Point> contactSize;
};

} // namespace Module::UserInterfaceInternal

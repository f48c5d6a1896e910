#pragma once

#include <cstdint>

namespace TeskDrag {
struct Event;
}

namespace Tesk {

// Hands one window's drag events to the registered drag callback as C
// records that live for the call.
class DragEventRoute {
public:
    explicit DragEventRoute(uint32_t windowId)
        : windowId(windowId) {}

    void operator()(const TeskDrag::Event& event) const;

private:
    uint32_t windowId;
};

} // namespace Tesk

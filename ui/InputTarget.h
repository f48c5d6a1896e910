#pragma once

#include "app/Point.h"
#include "ui/InputHandlers.h"
#include "ui/InputOptions.h"

#include <cstdint>

namespace Vorel {

// One candidate receiver of a gesture: an element, or (id 0) a window-level
// handler set.
struct InputTarget {
    int32_t elementId = 0;
    InputOptions options;
    InputHandlers handlers;
    // The handler set's key for a window-level target, null for elements.
    const void* ownerKey = nullptr;
    // A window-level target that takes part only when every other does too.
    bool fallback = false;
    // The element origin when the target was built, kept current while owned.
    Point origin;
    // Dragging scrolls the element (a touch press on a scroll container).
    bool touchScroll = false;

    bool handles(InputKind kind) const { return static_cast<bool>(handlers[kindIndex(kind)]); }
    // A candidate for a press of that button: it blocks input, or it handles
    // a pointer gesture (hover and scroll do not count) and takes the button.
    bool takesPress(int32_t button) const;
    // Handles a pointer gesture or blocks input: it stops window hover.
    bool interactive() const;
};

} // namespace Vorel

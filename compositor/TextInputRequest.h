#pragma once

#include "compositor/tesk_compositor.h"
#include "app/TextInputState.h"

namespace Vorel {
class UserInterface;
}

namespace Tesk {

// Reads a window's C text-input record into the backend's state.
class TextInputRequest {
public:
    // With useCursorElement and a UI holding that element, the cursor
    // rectangle is the element's bounds in surface pixels (outward to whole
    // pixels); otherwise the record's own rectangle stays. `ui` may be null.
    static TextInputState state(const TeskTextInputState& record, const Vorel::UserInterface* ui);
};

} // namespace Tesk

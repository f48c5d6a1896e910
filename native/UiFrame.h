#pragma once

#include "app/CApiGuard.h"
#include "native/UiCall.h"
#include "ui/UserInterface.h"

#include <cstdint>

// The frame around the body of every UI C function that works on a window's
// UI. Argument checks that must fail silently come before it; then the
// calling thread is checked, the window's UI looked up (made on first use)
// and held for the rest of the call, and an exception ends the call with the
// failure value and one error row naming the function.
namespace Vorel::UiFrame {

// body(UserInterface&) gives the result; wrong thread or unknown window give
// the failure value.
template <typename Result, typename Body>
Result onUi(const char* function, uint32_t windowId, Result failure, Body&& body) noexcept {
    return Tesk::guardCApi(function, failure, [&]() -> Result {
        const UiCall call;
        if (!call.onOwnerThread()) {
            return failure;
        }
        const auto ui = call.ui(windowId);
        return ui ? body(*ui) : failure;
    });
}

// body(UserInterface&, UiElement&) gives the result; an element the window's
// UI does not hold gives the failure value as well.
template <typename Result, typename Body>
Result onElement(const char* function, uint32_t windowId, int32_t elementId, Result failure,
                 Body&& body) noexcept {
    return onUi(function, windowId, failure, [&](UserInterface& ui) -> Result {
        UiElement* element = ui.findElement(elementId);
        return element ? body(ui, *element) : failure;
    });
}

// Stores something in the element with change(UiElement&): 1, or 0.
template <typename Change>
int change(const char* function, uint32_t windowId, int32_t elementId, Change&& change) noexcept {
    return onElement(function, windowId, elementId, 0, [&](UserInterface&, UiElement& element) {
        change(element);
        return 1;
    });
}

// The same, and the element is laid out again in the next frame.
template <typename Change>
int changeLayout(const char* function, uint32_t windowId, int32_t elementId,
                     Change&& change) noexcept {
    return UiFrame::change(function, windowId, elementId, [&](UiElement& element) {
        change(element);
        element.layoutDirty = true;
    });
}

// Writes what read(const UiElement&) gives to a non-null out: 1, or 0.
template <typename Value, typename Read>
int read(const char* function, uint32_t windowId, int32_t elementId, Value* out,
             Read&& read) noexcept {
    if (!out) {
        return 0;
    }
    return onElement(function, windowId, elementId, 0, [&](UserInterface&, UiElement& element) {
        read(element, out);
        return 1;
    });
}

} // namespace Vorel::UiFrame

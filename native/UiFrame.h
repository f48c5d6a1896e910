#pragma once

#include "app/CApiGuard.h"
#include "compositor/Window.h"
#include "native/UiCall.h"
#include "ui/UserInterface.h"

#include <cstdint>

// The frame around the body of every UI C function that works on a window's
// UI. Argument checks that must fail silently come before it; then the
// calling thread is checked, the window's UI looked up (made on first use)
// and held for the rest of the call, and an exception ends the call with the
// failure value and one error row naming the function.
namespace Vorel::UiFrame {

// body(const UiCall&) gives the result; the wrong thread gives the failure value.
template <typename Result, typename Body>
Result onOwnerThread(const char* function, Result failure, Body&& body) noexcept {
    return Tesk::guardCApi(function, failure, [&]() -> Result {
        const UiCall call;
        return call.onOwnerThread() ? body(call) : failure;
    });
}

// body(UserInterface&) gives the result; wrong thread or unknown window give
// the failure value.
template <typename Result, typename Body>
Result onUi(const char* function, uint32_t windowId, Result failure, Body&& body) noexcept {
    return onOwnerThread(function, failure, [&](const UiCall& call) -> Result {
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
    return onElement(function, windowId, elementId, 0, [&](UserInterface& ui, UiElement& element) {
        change(element);
        ui.markLayoutDirty(element);
        return 1;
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

// body(Kind&) gives the result, for an element whose renderable is a Kind;
// any other renderable gives the failure value.
template <typename Kind, typename Result, typename Body>
Result onRenderable(const char* function, uint32_t windowId, int32_t elementId, Result failure,
                    Body&& body) noexcept {
    return onElement(function, windowId, elementId, failure, [&](UserInterface&, UiElement& element) -> Result {
        Kind* renderable = dynamic_cast<Kind*>(element.renderable.get());
        return renderable ? body(*renderable) : failure;
    });
}

// Changes a renderable of that kind with change(Kind&) and prepares it, so
// that its geometry is current on return: 1, or 0.
template <typename Kind, typename Change>
int reshape(const char* function, uint32_t windowId, int32_t elementId, Change&& change) noexcept {
    return onRenderable<Kind>(function, windowId, elementId, 0, [&](Kind& renderable) {
        change(renderable);
        renderable.prepare();
        return 1;
    });
}

// body(Window&, VulkanRenderer&) gives the result, for a window with a
// renderer, after the thread check.
template <typename Result, typename Body>
Result onRenderer(const char* function, uint32_t windowId, Result failure, Body&& body) noexcept {
    return onOwnerThread(function, failure, [&](const UiCall& call) -> Result {
        Window* window = call.window(windowId);
        return window && window->renderer ? body(*window, *window->renderer) : failure;
    });
}

// body(Window&, VulkanRenderer&, UserInterface&) gives the result, for a
// window with a renderer and its UI.
template <typename Result, typename Body>
Result onRendererUi(const char* function, uint32_t windowId, Result failure, Body&& body) noexcept {
    return onOwnerThread(function, failure, [&](const UiCall& call) -> Result {
        Window* window = call.window(windowId);
        const auto ui = window && window->renderer ? call.ui(windowId) : nullptr;
        return ui ? body(*window, *window->renderer, *ui) : failure;
    });
}

} // namespace Vorel::UiFrame

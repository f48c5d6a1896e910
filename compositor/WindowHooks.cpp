/*
 * Connects a Wayland client's events to the compositor, the UI registry and the registered C
 * callbacks. installWaylandHooks assigns the handlers group by group, bound to a window id and not
 * to a window object. The compositor is held by reference and the registry by plain pointer, so
 * both must outlive the handlers.
 */
#include "compositor/WindowHooks.h"

#include "compositor/Compositor.h"
#include "compositor/DragEventRoute.h"
#include "compositor/DropTargetRegistry.h"
#include "compositor/HeldDestruction.h"
#include "compositor/KeyboardHooks.h"
#include "compositor/TextEditRoute.h"
#include "compositor/WindowCallbackRoute.h"
#include "compositor/WindowInputRoute.h"
#include "platform/wayland/WaylandClient.h"
#include "ui/UiRegistry.h"

#include <utility>

namespace Tesk {

namespace {

void installSurfaceHooks(Compositor& compositor, uint32_t windowId, WaylandClient& client) {
    // The resized hook it runs may reach code that destroys windows.
    client.on_configure =
        holdingDestruction(compositor, [&compositor, windowId](int width, int height) {
            compositor.applyConfigure(windowId, width, height);
        });
    client.on_scale = [&compositor, windowId](int bufferScale, float fractionalScale) {
        compositor.updateWindowScale(windowId, bufferScale, fractionalScale);
    };
    // A scale found while the surface was being made applies from the start.
    if (client.scale_detected()) {
        // Goes through the handler just installed, so the starting scale takes the same path as
        // later changes.
        client.on_scale(client.buffer_scale(), client.fractional_scale());
    }
}

void installDragHooks(Compositor& compositor, uint32_t windowId, WaylandClient& client,
                      Vorel::UiRegistry* registry) {
    client.on_drop_target = holdingDestruction(compositor, [windowId, registry](float x, float y) {
        // Fetched anew for each query, and held by the shared pointer during the lookup. Without a
        // registry the lookup gets a null UI.
        const auto ui = registry ? registry->get(windowId) : nullptr;
        return TeskGlobal::dropTargets().lookup(windowId, x, y, ui.get());
    });
    client.on_drag_event = holdingDestruction(compositor, DragEventRoute(windowId));
}

void installKeyboardHooks(Compositor& compositor, uint32_t windowId, WaylandClient& client) {
    // The bundle's handlers are moved out one by one. It supplies none for text-input edits, so
    // that one is built from TextEditRoute.
    KeyboardHooks keyboard = KeyboardHooks::make(compositor, windowId);
    client.on_key = std::move(keyboard.key);
    client.on_text_input_edit = holdingDestruction(compositor, TextEditRoute(windowId));
    client.on_text = std::move(keyboard.text);
    client.on_key_repeat = std::move(keyboard.keyRepeat);
    client.on_text_repeat = std::move(keyboard.textRepeat);
    client.on_modifiers = std::move(keyboard.modifiers);
}

} // namespace

void installWaylandHooks(Compositor& compositor, uint32_t windowId, WaylandClient& client,
                         Vorel::UiRegistry* registry) {
    installSurfaceHooks(compositor, windowId, client);
    // Copied into the close handler, since this local is gone by the time the event arrives.
    const WindowCallbackRoute route(windowId);
    client.on_close = holdingDestruction(compositor, [route] { route.closed(); });
    installDragHooks(compositor, windowId, client, registry);
    client.on_input = holdingDestruction(
        compositor, WindowInputRoute(windowId, registry, /*requireRecord=*/true));
    installKeyboardHooks(compositor, windowId, client);
}

} // namespace Tesk

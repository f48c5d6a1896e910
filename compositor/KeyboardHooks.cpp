/*
 * Builds the five keyboard callbacks of one window. Each forwards its arguments unchanged to the
 * window's route, inside holdingDestruction, which drops the event once the compositor is closing
 * and otherwise opens a delivery scope around the call.
 */
#include "compositor/KeyboardHooks.h"

#include "compositor/HeldDestruction.h"
#include "compositor/WindowCallbackRoute.h"

namespace Tesk {

KeyboardHooks KeyboardHooks::make(Compositor& compositor, uint32_t windowId) {
    // Each hook copies the route but refers to the compositor, which must outlive the hooks.
    const WindowCallbackRoute route(windowId);
    KeyboardHooks hooks;
    hooks.key =
        holdingDestruction(compositor, [route](uint32_t key, uint32_t state, uint32_t time) {
            route.key(key, state, time);
        });
    hooks.keyRepeat = holdingDestruction(
        compositor, [route](uint32_t key, uint32_t time) { route.keyRepeat(key, time); });
    hooks.text =
        holdingDestruction(compositor, [route](const std::string& text) { route.text(text); });
    hooks.textRepeat = holdingDestruction(
        compositor, [route](const std::string& text) { route.textRepeat(text); });
    hooks.modifiers = holdingDestruction(
        compositor, [route](uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
            route.modifiers(depressed, latched, locked, group);
        });
    return hooks;
}

} // namespace Tesk

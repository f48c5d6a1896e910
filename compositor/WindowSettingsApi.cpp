/*
 * Changes single settings of an existing window on behalf of C callers. Rendering, clear colour
 * and size go through the compositor or the window's record. Keyboard and pointer input share
 * onInputTarget, which picks the raw output or the Wayland client and runs the matching one of two
 * callables. Raising and lowering a window are built from those two input calls.
 */
#include "compositor/tesk_compositor.h"

#include "app/CApiGuard.h"
#include "compositor/Compositor.h"
#include "compositor/CompositorService.h"
#include "platform/wayland/WaylandClient.h"

using Tesk::compositorWith;
using Tesk::guardCApi;

namespace {

// Also the highest mode tesk_set_keyboard_interactivity accepts.
constexpr uint32_t keyboardOnDemand = 2;
constexpr uint32_t keyboardNone = 0;

// Applies a setting to a raw window's output or a Wayland window's client;
// false when the window is unknown or a Wayland window has no client.
template <typename OnOutput, typename OnClient>
bool onInputTarget(uint32_t window, OnOutput&& onOutput, OnClient&& onClient) {
    return guardCApi(false, [&] {
        Tesk::Compositor* compositor = compositorWith(window);
        if (compositor == nullptr) {
            return false;
        }
        // Asked before getOutput, whose result is dereferenced at once: the output is only
        // requested for a window known to be raw.
        if (compositor->isRawWindow(window)) {
            onOutput(*compositor->getOutput(window));
            return true;
        }
        WaylandClient* client = compositor->getWaylandClient(window);
        if (client == nullptr) {
            return false;
        }
        onClient(*client);
        return true;
    });
}

} // namespace

bool tesk_set_window_rendering_enabled(uint32_t window, bool enabled) {
    return guardCApi(false, [&] {
        Tesk::Compositor* compositor = compositorWith(window);
        if (compositor == nullptr) {
            return false;
        }
        compositor->setWindowRenderingEnabled(window, enabled);
        return true;
    });
}

// Needs a record that already has a renderer, since the colour is held there; without one nothing
// is stored and the call returns false.
bool tesk_set_window_clear_color(uint32_t window, float r, float g, float b, float a) {
    return guardCApi(false, [&] {
        Tesk::Compositor* compositor = compositorWith(window);
        Vorel::Window* record = compositor ? compositor->getWindow(window) : nullptr;
        if (record == nullptr || !record->renderer) {
            return false;
        }
        // A window that is not redrawing would otherwise keep its old colour.
        if (record->renderer->set_clear_color(r, g, b, a)) {
            record->redrawWanted = true;
        }
        return true;
    });
}

// Raw windows are refused before the compositor is asked; for the others its own answer is passed
// on.
bool tesk_resize_window(uint32_t window, int32_t width, int32_t height) {
    return guardCApi(false, [&] {
        Tesk::Compositor* compositor = compositorWith(window);
        if (compositor == nullptr || compositor->isRawWindow(window)) {
            return false;
        }
        return compositor->resizeWindow(window, width, height);
    });
}

// The mode is unsigned, so the one upper bound leaves exactly 0, 1 and 2. It is checked before any
// lookup, and a bad mode changes nothing.
bool tesk_set_keyboard_interactivity(uint32_t window, uint32_t mode) {
    if (mode > keyboardOnDemand) {
        return false;
    }
    return onInputTarget(
        window, [&](Tesk::PlatformOutput& output) { output.setKeyboardInteractivity(mode); },
        [&](WaylandClient& client) { client.setKeyboardInteractivity(mode); });
}

bool tesk_set_pointer_events(uint32_t window, bool enabled) {
    return onInputTarget(
        window, [&](Tesk::PlatformOutput& output) { output.setPointerEvents(enabled); },
        [&](WaylandClient& client) { client.setPointerEvents(enabled); });
}

// The keyboard mode goes first, and && skips the pointer change when it fails. If only the second
// step fails, the call returns false with the keyboard mode already applied.
bool tesk_elevate_window(uint32_t window) {
    return tesk_set_keyboard_interactivity(window, keyboardOnDemand) &&
           tesk_set_pointer_events(window, true);
}

// Same order and same early exit as tesk_elevate_window, with the opposite values.
bool tesk_lower_window(uint32_t window) {
    return tesk_set_keyboard_interactivity(window, keyboardNone) &&
           tesk_set_pointer_events(window, false);
}

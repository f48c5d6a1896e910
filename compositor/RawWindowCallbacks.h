#pragma once

#include "compositor/OutputCallbacks.h"

#include <cstdint>
#include <functional>

namespace Vorel {
struct UiRegistry;
}

namespace Tesk {

class Compositor;

// What a raw window's output and the raw session report, routed as for a
// Wayland window: samples to the window's UI (`registry` may be null), keys
// and text to the compositor callbacks, the rest to the compositor and the
// raw callbacks. Each member holds the window id and looks the record up
// when it fires.
class RawWindowCallbacks {
public:
    static OutputCallbacks make(Compositor& compositor, uint32_t windowId,
                                Vorel::UiRegistry* registry);
    // Wires a registered raw window: its bundle into its output, the
    // output's pointer and keyboard settings, and the raw session's
    // displays-changed report; then lets the session settle keyboard focus.
    // Nothing for a window without output.
    static void install(Compositor& compositor, uint32_t windowId, Vorel::UiRegistry* registry,
                        bool pointerEvents, uint32_t keyboardInteractivity);
    // For the raw session's re-scans of its displays.
    static std::function<void()> displaysChanged();

    // An inactive output drops the pending present and the queued draws;
    // either way the window is drawn again when it can be.
    static void outputState(Compositor& compositor, uint32_t windowId, bool active);
    // True when presentation stopped, or there is nothing to stop.
    static bool suspend(Compositor& compositor, uint32_t windowId);
};

} // namespace Tesk

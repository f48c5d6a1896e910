#pragma once

#include <cstdint>

class WaylandClient;

namespace Vorel {
struct UiRegistry;
}

namespace Tesk {

class Compositor;

// Connects a registered window's Wayland client to its consumers: the
// compositor (size, scale), the window's UI (pointer and touch samples from
// `registry`, which may be null) and the registered C callbacks (close,
// keys, text, modifiers, drag and text-input events). The hooks hold the
// window id, not the window: one that fires after the window went away finds
// nothing or only passes the id on.
void installWaylandHooks(Compositor& compositor, uint32_t windowId, WaylandClient& client,
                         Vorel::UiRegistry* registry);

} // namespace Tesk

#pragma once

#include <cstdint>

class WaylandClient;

namespace Tesk {

class Compositor;

// Connects a registered window's Wayland client to the compositor. The hooks
// hold the window id, not the window: one that fires after the window went
// away finds nothing and does nothing.
void installWaylandHooks(Compositor& compositor, uint32_t windowId, WaylandClient& client);

} // namespace Tesk

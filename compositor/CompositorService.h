#pragma once

#include <cstdint>

class WaylandClient;

namespace Tesk {

class Compositor;

// The compositor of the services record, or null.
Compositor* compositorService();
// The compositor when it knows the window, else null.
Compositor* compositorWith(uint32_t windowId);
// The window's client when it has an xdg toplevel, else null.
WaylandClient* toplevelClient(uint32_t windowId);

} // namespace Tesk

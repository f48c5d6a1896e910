#pragma once

#include "compositor/KeptSurface.h"
#include "platform/wayland/WaylandClient.h"

#include <vulkan/vulkan_core.h>

#include <utility>
#include <vector>

class WaylandSession;
struct wl_surface;

namespace Tesk {

// Surfaces of windows that went, for later windows of the same role. A new
// Vulkan surface costs the connection protocol objects that never go: the
// drivers' Wayland code makes a wl_registry (and binds wl_shm) for each new
// surface's first swapchain, and a registry has no destroy request, so the
// compositor keeps it for the connection's life and sends it every later
// global. A window made on a kept surface costs none. As many are kept as
// windows of a role were open at once. Main thread only.
class ReusableSurfaces {
public:
    using Role = WaylandClient::SurfaceRole;

    ReusableSurfaces() = default;
    ReusableSurfaces(const ReusableSurfaces&) = delete;
    ReusableSurfaces& operator=(const ReusableSurfaces&) = delete;

    // Keeps a window's surfaces when both exist, else destroys what does
    // (the Wayland surface through the session).
    void keep(Role role, KeptSurface kept, WaylandSession& session);
    // A kept pair for a window of this role; empty when none is kept.
    KeptSurface take(Role role);
    // Destroys every kept surface, before the instance or the connection
    // they belong to goes.
    void clear(WaylandSession& session);

private:
    std::vector<std::pair<Role, KeptSurface>> kept_;
};

} // namespace Tesk

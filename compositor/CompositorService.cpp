/*
 * Fetches the compositor from the services record on each call and narrows it by window id, so a
 * missing compositor, an unknown window and a client of another kind all reach the caller as null.
 */
#include "compositor/CompositorService.h"

#include "app/TeskGlobal.h"
#include "compositor/Compositor.h"
#include "platform/wayland/WaylandClient.h"

namespace Tesk {

Compositor* compositorService() {
    return TeskGlobal::services().compositor;
}

Compositor* compositorWith(uint32_t windowId) {
    Compositor* compositor = compositorService();
    return compositor && compositor->windowExists(windowId) ? compositor : nullptr;
}

WaylandClient* toplevelClient(uint32_t windowId) {
    Compositor* compositor = compositorWith(windowId);
    WaylandClient* client = compositor ? compositor->getWaylandClient(windowId) : nullptr;
    return client && client->location() == "xdg-window" ? client : nullptr;
}

} // namespace Tesk

#include "compositor/WindowHooks.h"

#include "compositor/CallbackTables.h"
#include "compositor/Compositor.h"
#include "platform/wayland/WaylandClient.h"

namespace Tesk {

void installWaylandHooks(Compositor& compositor, uint32_t windowId, WaylandClient& client) {
    client.on_configure = [&compositor, windowId](int width, int height) {
        compositor.applyConfigure(windowId, width, height);
    };
    client.on_scale = [&compositor, windowId](int bufferScale, float fractionalScale) {
        compositor.updateWindowScale(windowId, bufferScale, fractionalScale);
    };
    // A scale found while the surface was being made applies from the start.
    if (client.scale_detected()) {
        client.on_scale(client.buffer_scale(), client.fractional_scale());
    }
    // The window stays until something destroys it.
    client.on_close = [windowId] {
        const auto table = TeskGlobal::compositorCallbacks().current();
        if (table && table->windowClosed) {
            table->windowClosed(table->opaque, windowId);
        }
    };
}

} // namespace Tesk

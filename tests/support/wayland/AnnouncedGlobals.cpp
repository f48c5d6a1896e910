/*
 * Connects as a short-lived client, lets a registry listener append interface names to a local
 * vector, and disconnects. One round trip is enough, because the compositor sends its existing
 * globals before it answers the sync.
 */
#include "tests/support/wayland/AnnouncedGlobals.h"

#include <wayland-client.h>

#include <stdexcept>

namespace TeskTest {
namespace {

void onGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    static_cast<std::vector<std::string>*>(data)->push_back(interface);
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

} // namespace

std::vector<std::string> announcedGlobals() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        throw std::runtime_error("no Wayland display to list globals of");
    std::vector<std::string> names;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener{onGlobal, onGlobalRemove};
    wl_registry_add_listener(registry, &listener, &names);
    const int result = wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    // Tested after the clean-up, so that a failure leaves neither the registry nor the connection
    // open.
    if (result < 0)
        throw std::runtime_error("the registry round trip failed");
    return names;
}

} // namespace TeskTest

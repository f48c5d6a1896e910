/*
 * Binds the fractional scale manager in a registry round trip, then attaches a scale object to the
 * given surface, whose events update one stored number. The surface and the connection stay the
 * caller's and have to outlive the watcher.
 */
#include "tests/support/wayland/FractionalScaleWatcher.h"

#include "fractional-scale-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstring>
#include <stdexcept>

namespace TeskTest {

FractionalScaleWatcher::FractionalScaleWatcher(wl_display* display, wl_surface* surface) {
    static const wl_registry_listener listener{onGlobal, [](void*, wl_registry*, uint32_t) {}};
    registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(registry_, &listener, this);
    wl_display_roundtrip(display);
    // The round trip has delivered the globals by now, so a null manager means it was not
    // announced. The registry is released by hand because the destructor does not run after a
    // throw.
    if (!manager_) {
        wl_registry_destroy(registry_);
        throw std::runtime_error("the compositor offers no wp_fractional_scale_manager_v1");
    }
    static const wp_fractional_scale_v1_listener scaleListener{onPreferredScale};
    scale_ = wp_fractional_scale_manager_v1_get_fractional_scale(manager_, surface);
    // No round trip follows, so the first value arrives when the owner next dispatches its events.
    wp_fractional_scale_v1_add_listener(scale_, &scaleListener, this);
}

FractionalScaleWatcher::~FractionalScaleWatcher() {
    wp_fractional_scale_v1_destroy(scale_);
    wp_fractional_scale_manager_v1_destroy(manager_);
    wl_registry_destroy(registry_);
}

void FractionalScaleWatcher::onGlobal(void* data, wl_registry* registry, uint32_t name,
                                      const char* interface, uint32_t) {
    auto* self = static_cast<FractionalScaleWatcher*>(data);
    if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0)
        self->manager_ = static_cast<wp_fractional_scale_manager_v1*>(
            wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
}

void FractionalScaleWatcher::onPreferredScale(void* data, wp_fractional_scale_v1*,
                                              uint32_t scale) {
    // A later event overwrites the earlier value; 180 stands for 180/120, a scale of 1.5.
    static_cast<FractionalScaleWatcher*>(data)->preferred_ = scale;
}

} // namespace TeskTest

/*
 * Opens a Wayland connection and binds the two globals that a client needs to draw, passing the
 * rest to the owner's handler. The handler runs inside the constructor, during the round trips, so
 * whatever it writes to must already be initialised by then.
 */
#include "tests/support/wayland/TestConnection.h"

#include "tools/wayland-dispatch/WaylandDispatch.h"

#include <wayland-client.h>

#include <cstring>
#include <stdexcept>

namespace TeskTest {

TestConnection::TestConnection(GlobalHandler onGlobal)
    : handler_(std::move(onGlobal)) {
    display_ = wl_display_connect(nullptr);
    if (!display_)
        throw std::runtime_error("cannot connect to the Wayland display");
    static const wl_registry_listener listener{TestConnection::onGlobal,
                                               [](void*, wl_registry*, uint32_t) {}};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    // Binds are sent while the first trip dispatches the globals, so the replies to them need a
    // second trip.
    wl_display_roundtrip(display_);
    wl_display_roundtrip(display_);
    if (!compositor_ || !shm_) {
        // A constructor that throws gets no destructor call, so the cleanup is done by hand.
        release();
        throw std::runtime_error("the compositor offers no wl_compositor or wl_shm");
    }
}

TestConnection::~TestConnection() {
    release();
}

// Proxies go before the display they belong to. The registry needs no check, because release() is
// reached only after it was created.
void TestConnection::release() {
    if (shm_)
        wl_shm_destroy(shm_);
    if (compositor_)
        wl_compositor_destroy(compositor_);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void TestConnection::roundtrip() {
    wl_display_roundtrip(display_);
}

bool TestConnection::dispatchUntil(const std::function<bool()>& done,
                                   std::chrono::milliseconds timeout) {
    return TeskTest::dispatchUntil(display_, done, timeout);
}

void TestConnection::onGlobal(void* data, wl_registry* registry, uint32_t name,
                              const char* interface, uint32_t version) {
    auto* self = static_cast<TestConnection*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        self->compositor_ = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else
        self->handler_(registry, name, interface, version);
}

} // namespace TeskTest

/*
 * Gives a client's wl_surface the session-lock role on one output. The SessionLock belongs to the
 * session and is shared: the first client starts the lock, later ones join it, and each output can
 * be claimed once. Setup then waits a round trip for the first configure, whose answer stores the
 * size, acknowledges it and runs the drawing hook.
 */
#include "platform/wayland/LockSurfaceRole.h"

#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSession.h"

#include "ext-session-lock-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstddef>
#include <climits>

namespace {
constexpr const char* unavailable = "Compositor session locking is unavailable";
}

bool LockSurfaceRole::initialize(WaylandClient& client, const std::string& display) {
    client.location_ = "lock";
    client.pointerEvents_ = true;
    if (!client.session_->connect() || client.globals_.compositor == nullptr) {
        client.lastError_ = "Wayland is unavailable";
        return false;
    }
    // The order matters: joinLock may start locking the session, so it runs only after the
    // connection has replied and the output is known to exist.
    if (!client.roundtrip() || !selectOutput(client, display) || !joinLock(client)) {
        return false;
    }
    SessionLock& lock = client.session_->sessionLock();
    client.createSurface();
    client.createFractionalScale(nullptr);
    // The surface is tested first, so a failed creation does not claim the output. The protocol
    // allows one lock surface per output and treats a second as an error.
    if (client.surface_ == nullptr || !lock.claimOutput(client.output_)) {
        client.lastError_ = "Output already has a lock surface";
        return false;
    }
    client.lockSurface_ = ext_session_lock_v1_get_lock_surface(lock.lock(), client.surface_, client.output_);
    static const ext_session_lock_surface_v1_listener listener = {&LockSurfaceRole::configure};
    ext_session_lock_surface_v1_add_listener(client.lockSurface_, &listener, &client);
    client.forceOpaque_ = true;
    // The compositor's refusal arrives as an event, so the state is read only after this round
    // trip.
    if (!client.roundtrip() || lock.state() == "finished") {
        client.lastError_ = "Compositor refused the session lock";
        return false;
    }
    // Success also needs a first configure with a real size.
    return client.configured_ && client.width_ > 0 && client.height_ > 0;
}

bool LockSurfaceRole::selectOutput(WaylandClient& client, const std::string& display) {
    if (display.empty()) {
        if (client.outputs_.empty()) {
            client.lastError_ = "No lock output available";
            return false;
        }
        client.output_ = client.outputs_.front().output;
        return true;
    }
    if (!client.select_display(display)) {
        client.lastError_ = "Lock output not found";
        return false;
    }
    return true;
}

// Returns true straight after begin(), before the compositor has agreed; initialize() finds a
// refusal later. An existing lock can be joined only while it is "locking" or "locked".
bool LockSurfaceRole::joinLock(WaylandClient& client) {
    SessionLock& lock = client.session_->sessionLock();
    if (lock.lock() == nullptr) {
        if (lock.manager() == nullptr || lock.state() == "finished") {
            client.lastError_ = unavailable;
            return false;
        }
        lock.begin();
        return true;
    }
    if (lock.state() != "locking" && lock.state() != "locked") {
        client.lastError_ = unavailable;
        return false;
    }
    return true;
}

// Answered at once where the output buffer takes it, else the latest
// configure is answered, and only then drawn, once the socket drains.
void LockSurfaceRole::configure(void* data, ext_session_lock_surface_v1*, uint32_t serial,
                                uint32_t width, uint32_t height) {
    auto& client = *static_cast<WaylandClient*>(data);
    const int w = static_cast<int>(std::min<uint32_t>(width, INT_MAX));
    const int h = static_cast<int>(std::min<uint32_t>(height, INT_MAX));
    // Covers the requests answer() makes before its hook, so the two have to change together.
    const std::size_t bytes =
        OutgoingRequests::wireSize(ext_session_lock_surface_v1_interface,
                                   EXT_SESSION_LOCK_SURFACE_V1_ACK_CONFIGURE) +
        client.viewportBytes() + client.opaqueRegionBytes();
    client.answerConfigure(bytes, [&client, serial, w, h] { answer(client, serial, w, h); });
}

// A lock surface must be drawn at exactly the acknowledged size, and committing before the first
// ack is a protocol error. Size and ack therefore come before the hook that may draw.
void LockSurfaceRole::answer(WaylandClient& client, uint32_t serial, int width, int height) {
    client.width_ = width;
    client.height_ = height;
    ext_session_lock_surface_v1_ack_configure(client.lockSurface_, serial);
    client.acknowledged();
    client.update_viewport();
    client.apply_opaque_region();
    if (client.on_configure) {
        client.on_configure(client.width_, client.height_);
    }
}

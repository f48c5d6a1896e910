/*
 * Plays a screen locker through ext-session-lock. The constructor binds the manager, one seat and
 * the outputs; lock() asks for the lock and makes a lock surface per output, fill() gives those
 * surfaces their content, and unlock() ends the lock. Callbacks run while the connection
 * dispatches and leave their results in flags and in the per-output and per-surface records. The
 * call order matters: fill() needs the sizes that lock() waited for, and unlock() needs a lock
 * that the compositor has confirmed.
 */
#include "tests/support/wayland/TestSessionLock.h"

#include "ext-session-lock-v1-client-protocol.h"
#include "tests/support/wayland/ShmBuffer.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace TeskTest {
namespace {

template <class T>
T* bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t version) {
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, version));
}

} // namespace

TestSessionLock::TestSessionLock()
    : connection_([this](wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version) { bindGlobal(registry, name, interface, version); }) {
    // Globals were bound during connection_'s round trips, so a null here means the compositor did
    // not announce that one. release() copes with a half-filled object.
    if (!manager_ || !seat_) {
        release();
        throw std::runtime_error("the compositor offers no session lock");
    }
}

TestSessionLock::~TestSessionLock() {
    release();
}

void TestSessionLock::release() {
    // The role object must go before the wl_surface it was given to.
    for (auto& surface : surfaces_) {
        ext_session_lock_surface_v1_destroy(surface->lockSurface);
        wl_surface_destroy(surface->surface);
    }
    surfaces_.clear();
    for (wl_buffer* buffer : buffers_)
        wl_buffer_destroy(buffer);
    // Input devices are given back before the seat they came from; for touch_, the call does
    // nothing when no device was taken.
    keyboard_.setAvailable(seat_, false);
    touch_.setAvailable(seat_, false);
    // A lock that was never confirmed may be destroyed; a held one is only
    // forgotten here, and the connection's end leaves the session locked,
    // as a crashed locker would.
    if (lock_ && !locked_)
        ext_session_lock_v1_destroy(lock_);
    else if (lock_)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(lock_));
    for (auto& output : outputs_)
        wl_output_release(output->output);
    if (seat_)
        wl_seat_release(seat_);
    if (manager_)
        ext_session_lock_manager_v1_destroy(manager_);
}

void TestSessionLock::lock() {
    static const ext_session_lock_v1_listener lockListener{onLocked, onFinished};
    lock_ = ext_session_lock_manager_v1_lock(manager_);
    ext_session_lock_v1_add_listener(lock_, &lockListener, this);
    static const ext_session_lock_surface_v1_listener surfaceListener{onSurfaceConfigure};
    for (auto& output : outputs_) {
        // On the heap because the listener keeps the raw pointer: growing surfaces_ moves the
        // unique_ptr, not the Surface.
        auto surface = std::make_unique<Surface>();
        surface->output = output->name;
        surface->wlOutput = output->output;
        surface->surface = wl_compositor_create_surface(connection_.compositor());
        surface->lockSurface =
            ext_session_lock_v1_get_lock_surface(lock_, surface->surface, output->output);
        ext_session_lock_surface_v1_add_listener(surface->lockSurface, &surfaceListener,
                                                 surface.get());
        surfaces_.push_back(std::move(surface));
    }
    // A refusal ends the wait as well, so returning normally does not mean the lock is held;
    // locked_ tells that. With no outputs, all_of over the empty list is true.
    const bool configured = dispatchUntil([this] {
        return finished_ || std::all_of(surfaces_.begin(), surfaces_.end(),
                                        [](const auto& s) { return s->configured; });
    });
    if (!configured)
        throw std::runtime_error("the lock surfaces were never configured");
}

void TestSessionLock::fill(uint32_t argb) {
    for (auto& surface : surfaces_) {
        wl_buffer* buffer =
            makeSolidBuffer(connection_.shm(), surface->width, surface->height, argb);
        buffers_.push_back(buffer);
        wl_surface_attach(surface->surface, buffer, 0, 0);
        wl_surface_damage(surface->surface, 0, 0, surface->width, surface->height);
        wl_surface_commit(surface->surface);
    }
    connection_.roundtrip();
}

void TestSessionLock::unlock() {
    // The protocol allows this request only after the locked event. It also destroys the proxy, so
    // lock_ is cleared to keep release() from using it again.
    ext_session_lock_v1_unlock_and_destroy(lock_);
    lock_ = nullptr;
    locked_ = false;
    // Makes sure the compositor has processed the unlock before the caller can drop the
    // connection, which could otherwise leave the session locked.
    connection_.roundtrip();
}

bool TestSessionLock::dispatchUntil(const std::function<bool()>& done,
                                    std::chrono::milliseconds timeout) {
    return connection_.dispatchUntil(done, timeout);
}

void TestSessionLock::bindGlobal(wl_registry* registry, uint32_t name, const char* interface,
                                 uint32_t version) {
    if (std::strcmp(interface, ext_session_lock_manager_v1_interface.name) == 0) {
        manager_ = bind<ext_session_lock_manager_v1>(registry, name,
                                                     ext_session_lock_manager_v1_interface, 1);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat_) {
        static const wl_seat_listener seatListener{onCapabilities, [](void*, wl_seat*, const char*) {}};
        // Binds the lower of the offered version and 7: an offer of 9 binds 7, an offer of 5 binds
        // 5. Later seats are ignored.
        seat_ = bind<wl_seat>(registry, name, wl_seat_interface, std::min(version, 7u));
        wl_seat_add_listener(seat_, &seatListener, this);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        static const wl_output_listener outputListener{
            .geometry = [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t,
                           const char*, const char*, int32_t) {},
            .mode = [](void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {},
            .done = [](void*, wl_output*) {},
            .scale = [](void*, wl_output*, int32_t) {},
            .name = onOutputName,
            .description = [](void*, wl_output*, const char*) {},
        };
        auto output = std::make_unique<Output>();
        // Version 4 is the one that brought the name event; an offer of 3 binds 3 and onOutputName
        // is not called.
        output->output = bind<wl_output>(registry, name, wl_output_interface, std::min(version, 4u));
        wl_output_add_listener(output->output, &outputListener, output.get());
        outputs_.push_back(std::move(output));
    }
}

void TestSessionLock::onCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto* self = static_cast<TestSessionLock*>(data);
    // Each event carries the whole set, so a missing bit means the device has gone: 5 is pointer
    // and touch, which makes the keyboard unavailable and takes touch.
    self->keyboard_.setAvailable(seat, capabilities & WL_SEAT_CAPABILITY_KEYBOARD);
    self->touch_.setAvailable(seat, capabilities & WL_SEAT_CAPABILITY_TOUCH);
}

void TestSessionLock::onOutputName(void* data, wl_output*, const char* name) {
    static_cast<Output*>(data)->name = name;
}

void TestSessionLock::onLocked(void* data, ext_session_lock_v1*) {
    static_cast<TestSessionLock*>(data)->locked_ = true;
}

void TestSessionLock::onFinished(void* data, ext_session_lock_v1*) {
    static_cast<TestSessionLock*>(data)->finished_ = true;
}

void TestSessionLock::onSurfaceConfigure(void* data, ext_session_lock_surface_v1* lockSurface,
                                         uint32_t serial, uint32_t width, uint32_t height) {
    // The data is the Surface given in lock(), not the TestSessionLock, so each output keeps its
    // own size.
    auto* surface = static_cast<Surface*>(data);
    surface->width = static_cast<int>(width);
    surface->height = static_cast<int>(height);
    surface->configured = true;
    ext_session_lock_surface_v1_ack_configure(lockSurface, serial);
}

} // namespace TeskTest

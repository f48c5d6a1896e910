/*
 * Drives the session lock: begin() sends the request, and the compositor's answer arrives later
 * through locked() or finished(), which move state_ on. unlock() acts only once locked() has run.
 */
#include "platform/wayland/SessionLock.h"

#include "ext-session-lock-v1-client-protocol.h"

#include <wayland-client.h>

void SessionLock::begin() {
    state_ = "locking";
    lock_ = ext_session_lock_manager_v1_lock(manager_);
    static const ext_session_lock_v1_listener listener = {&SessionLock::locked, &SessionLock::finished};
    ext_session_lock_v1_add_listener(lock_, &listener, this);
}

bool SessionLock::unlock(wl_display* display) {
    if (lock_ == nullptr || state_ != "locked") {
        return false;
    }
    // The protocol permits this request only after the locked event, hence the state check above.
    ext_session_lock_v1_unlock_and_destroy(lock_);
    lock_ = nullptr;
    lockedOutputs_.clear();
    state_ = "unlocked";
    // The round trip returns once the compositor has processed the unlock, so the request is not
    // lost if the process exits next.
    return wl_display_roundtrip(display) >= 0;
}

bool SessionLock::claimOutput(wl_output* output) {
    return lockedOutputs_.insert(output).second;
}

void SessionLock::releaseOutput(wl_output* output) {
    lockedOutputs_.erase(output);
}

void SessionLock::release() {
    if (lock_ != nullptr) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(lock_));
        lock_ = nullptr;
    }
    if (manager_ != nullptr) {
        ext_session_lock_manager_v1_destroy(manager_);
        manager_ = nullptr;
    }
    lockedOutputs_.clear();
}

void SessionLock::locked(void* data, ext_session_lock_v1*) {
    static_cast<SessionLock*>(data)->state_ = "locked";
}

void SessionLock::finished(void* data, ext_session_lock_v1*) {
    auto* lock = static_cast<SessionLock*>(data);
    lock->state_ = "finished";
    if (lock->lock_ != nullptr) {
        // The lock is over, so its object goes; clearing the pointer makes later unlock() calls
        // return false.
        ext_session_lock_v1_destroy(lock->lock_);
        lock->lock_ = nullptr;
    }
}

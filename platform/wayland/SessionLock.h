#pragma once

#include <set>
#include <string>

struct ext_session_lock_manager_v1;
struct ext_session_lock_v1;
struct wl_display;
struct wl_output;

// The process's one session lock, shared by every lock window:
// "unlocked" -> "locking" -> "locked" -> "unlocked", or "finished" for good
// once the compositor refuses or ends it.
class SessionLock {
public:
    SessionLock() = default;
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    void setManager(ext_session_lock_manager_v1* manager) { manager_ = manager; }
    ext_session_lock_manager_v1* manager() const { return manager_; }
    ext_session_lock_v1* lock() const { return lock_; }
    const std::string& state() const { return state_; }

    // Asks the compositor to lock the session.
    void begin();
    // Allowed only while locked; ends the lock and makes one round trip,
    // whose success is the result.
    bool unlock(wl_display* display);
    // Marks output as carrying a lock surface; false when it already did.
    bool claimOutput(wl_output* output);
    void releaseOutput(wl_output* output);
    // The connection is ending: a held lock stays in force with the
    // compositor, so the lock object is let go without a request.
    void release();

private:
    static void locked(void* data, ext_session_lock_v1* lock);
    static void finished(void* data, ext_session_lock_v1* lock);

    ext_session_lock_manager_v1* manager_ = nullptr;
    ext_session_lock_v1* lock_ = nullptr;
    std::string state_ = "unlocked";
    std::set<wl_output*> lockedOutputs_;
};

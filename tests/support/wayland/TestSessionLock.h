#pragma once

#include "tests/support/wayland/InputKeyboardRecorder.h"
#include "tests/support/wayland/InputTouchRecorder.h"
#include "tests/support/wayland/TestConnection.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ext_session_lock_manager_v1;
struct ext_session_lock_surface_v1;
struct ext_session_lock_v1;
struct wl_buffer;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_surface;

namespace TeskTest {

// A screen locker on its own connection: locks the session with one lock
// surface per output, records the keys and touches its surfaces get, and
// unlocks.
class TestSessionLock {
public:
    struct Surface {
        std::string output; // the output's name
        wl_output* wlOutput = nullptr;
        wl_surface* surface = nullptr;
        ext_session_lock_surface_v1* lockSurface = nullptr;
        int width = 0; // from the last configure
        int height = 0;
        bool configured = false;
    };

    // Throws std::runtime_error when the compositor offers no session lock.
    TestSessionLock();
    ~TestSessionLock();
    TestSessionLock(const TestSessionLock&) = delete;
    TestSessionLock& operator=(const TestSessionLock&) = delete;

    // Asks for the lock and a surface on every output; waits until every
    // surface is configured (or the lock finished).
    void lock();
    // Maps every lock surface with one colour (0xAARRGGBB).
    void fill(uint32_t argb);
    void unlock();
    bool locked() const { return locked_; }
    bool finished() const { return finished_; }
    const std::vector<std::unique_ptr<Surface>>& surfaces() const { return surfaces_; }
    const InputKeyboardRecorder& keyboard() const { return keyboard_; }
    const InputTouchRecorder& touch() const { return touch_; }
    bool dispatchUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

private:
    struct Output {
        wl_output* output = nullptr;
        std::string name;
    };

    void bindGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void onCapabilities(void*, wl_seat*, uint32_t);
    static void onOutputName(void*, wl_output*, const char*);
    static void onLocked(void*, ext_session_lock_v1*);
    static void onFinished(void*, ext_session_lock_v1*);
    static void onSurfaceConfigure(void*, ext_session_lock_surface_v1*, uint32_t, uint32_t,
                                   uint32_t);
    void release();

    wl_seat* seat_ = nullptr;
    ext_session_lock_manager_v1* manager_ = nullptr;
    ext_session_lock_v1* lock_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<std::unique_ptr<Surface>> surfaces_;
    std::vector<wl_buffer*> buffers_;
    InputKeyboardRecorder keyboard_;
    InputTouchRecorder touch_;
    bool locked_ = false;
    bool finished_ = false;
    TestConnection connection_;
};

} // namespace TeskTest

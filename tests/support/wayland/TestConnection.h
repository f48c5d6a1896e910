#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

struct wl_compositor;
struct wl_display;
struct wl_registry;
struct wl_shm;

namespace TeskTest {

// A test client's own connection to WAYLAND_DISPLAY with wl_compositor (v4)
// and wl_shm bound; every other global announced goes to the owner's
// handler, which binds what it needs. The owner destroys its own objects
// before the connection goes.
class TestConnection {
public:
    using GlobalHandler =
        std::function<void(wl_registry*, uint32_t name, const char* interface, uint32_t version)>;

    // Connects and makes two round trips (globals, then their first
    // events). Throws std::runtime_error without a display, compositor or shm.
    explicit TestConnection(GlobalHandler onGlobal);
    ~TestConnection();
    TestConnection(const TestConnection&) = delete;
    TestConnection& operator=(const TestConnection&) = delete;

    wl_display* display() const { return display_; }
    wl_compositor* compositor() const { return compositor_; }
    wl_shm* shm() const { return shm_; }
    void roundtrip();
    bool dispatchUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

private:
    static void onGlobal(void*, wl_registry*, uint32_t, const char*, uint32_t);
    void release();

    GlobalHandler handler_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
};

} // namespace TeskTest

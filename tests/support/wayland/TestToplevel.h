#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_surface;
struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct wl_array;
struct wl_buffer;

namespace TeskTest {

// A plain xdg-shell toplevel on its own connection (WAYLAND_DISPLAY of the
// process): connects, creates the window and waits for its first configure.
// Tests draw into it with Vulkan, or map it with a solid shm buffer.
class TestToplevel {
public:
    explicit TestToplevel(const std::string& title = "tesk-test");
    ~TestToplevel();
    TestToplevel(const TestToplevel&) = delete;
    TestToplevel& operator=(const TestToplevel&) = delete;

    wl_display* display() const { return display_; }
    wl_surface* surface() const { return surface_; }
    // Size from the last configure: 0 until the window is mapped, then the
    // compositor's choice (a tiling compositor gives the whole output).
    int width() const { return width_; }
    int height() const { return height_; }
    // The compositor asked the window to close.
    bool closeRequested() const { return closeRequested_; }

    // Maps the window with a buffer of one colour (0xAARRGGBB) and waits
    // for the compositor's size; afterwards width() and height() are set
    // and the buffer has that size. Vulkan clients may map with it first
    // to learn their size, then present over it.
    void fillWithShm(uint32_t argb);
    // Dispatches events until done() holds; false on timeout or a broken
    // connection.
    bool dispatchUntil(const std::function<bool()>& done, int timeoutMs = 30000);
    void roundtrip();

private:
    void createWindow(const std::string& title);
    void release();
    // Returns the size drawn.
    std::pair<int, int> attachSolidBuffer(uint32_t argb);
    static void onRegistryGlobal(void*, wl_registry*, uint32_t, const char*, uint32_t);
    static void onRegistryGlobalRemove(void*, wl_registry*, uint32_t);
    static void onWmPing(void*, xdg_wm_base*, uint32_t);
    static void onSurfaceConfigure(void*, xdg_surface*, uint32_t);
    static void onToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*);
    static void onToplevelClose(void*, xdg_toplevel*);
    static void onBufferRelease(void*, wl_buffer*);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    wl_surface* surface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int pendingWidth_ = 0;
    int pendingHeight_ = 0;
    bool configured_ = false;
    bool closeRequested_ = false;
    std::set<wl_buffer*> liveBuffers_;
};

} // namespace TeskTest

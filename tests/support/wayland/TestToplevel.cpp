/*
 * Opens a Wayland connection, builds an xdg-shell window on it and goes through the configure
 * exchange that gives the window its size. The constructor does the whole set-up and returns once
 * a first configure has been acknowledged. The listener callbacks receive the object as their data
 * pointer and store what the compositor sends in its members; they run while events are
 * dispatched, so the waits here test members that those callbacks set. Drawing attaches shm
 * buffers, which stay in a set until the compositor releases them or the window is torn down.
 */
#include "tests/support/wayland/TestToplevel.h"

#include "tests/support/wayland/ShmBuffer.h"

#include "tools/wayland-dispatch/WaylandDispatch.h"
#include "xdg-shell-client-protocol.h"

#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace TeskTest {
namespace {

// Upper limits for binding: the lower of the limit and the advertised version is used, because
// binding above the advertised version is a protocol error. A compositor offering wl_compositor 6
// is bound at 4, one offering 3 at 3.
constexpr uint32_t compositorVersion = 4;
constexpr uint32_t wmBaseVersion = 2;
// Drawn size while the compositor has not chosen one; each dimension falls back on its own.
constexpr int fallbackWidth = 640;
constexpr int fallbackHeight = 480;

} // namespace

TestToplevel::TestToplevel(const std::string& title) {
    display_ = wl_display_connect(nullptr);
    if (!display_)
        throw std::runtime_error("cannot connect to the Wayland display");
    // The destructor does not run for an object whose constructor throws, so whatever was already
    // created is released here before the exception goes on.
    try {
        createWindow(title);
    } catch (...) {
        release();
        throw;
    }
}

void TestToplevel::createWindow(const std::string& title) {
    registry_ = wl_display_get_registry(display_);
    // libwayland keeps the pointer to a listener instead of copying the struct, so the listeners
    // must outlive the proxies; hence they are static.
    static const wl_registry_listener registryListener{onRegistryGlobal, onRegistryGlobalRemove};
    wl_registry_add_listener(registry_, &registryListener, this);
    // The globals arrive as events. After this roundtrip the initial ones have been announced and
    // onRegistryGlobal() has bound those it wants, so a null member below means the compositor did
    // not offer it.
    roundtrip();
    if (!compositor_ || !shm_ || !wmBase_)
        throw std::runtime_error("the compositor lacks wl_compositor, wl_shm or xdg_wm_base");
    surface_ = wl_compositor_create_surface(compositor_);
    xdgSurface_ = xdg_wm_base_get_xdg_surface(wmBase_, surface_);
    static const xdg_surface_listener surfaceListener{onSurfaceConfigure};
    xdg_surface_add_listener(xdgSurface_, &surfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    // Bounds and capabilities are hints a test window does not need.
    static const xdg_toplevel_listener toplevelListener{
        onToplevelConfigure, onToplevelClose, [](void*, xdg_toplevel*, int32_t, int32_t) {},
        [](void*, xdg_toplevel*, wl_array*) {}};
    xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
    xdg_toplevel_set_title(toplevel_, title.c_str());
    // The first commit carries no buffer: xdg-shell answers it with the first configure, and
    // attaching a buffer before that configure is acknowledged is a protocol error.
    wl_surface_commit(surface_);
    if (!dispatchUntil([this] { return configured_; }))
        throw std::runtime_error("the toplevel was never configured");
}

TestToplevel::~TestToplevel() {
    release();
}

// The entry leaves the set before the proxy is destroyed, so release() cannot destroy the same
// buffer a second time.
void TestToplevel::onBufferRelease(void* data, wl_buffer* buffer) {
    static_cast<TestToplevel*>(data)->liveBuffers_.erase(buffer);
    wl_buffer_destroy(buffer);
}

// Children go before what they were made from: toplevel, xdg_surface, wl_surface, then the
// globals, and the connection last because destroying a proxy needs it. The null checks allow for
// a window that was only partly built, and the resets at the end make a second call do nothing.
void TestToplevel::release() {
    for (wl_buffer* buffer : liveBuffers_)
        wl_buffer_destroy(buffer);
    liveBuffers_.clear();
    if (toplevel_)
        xdg_toplevel_destroy(toplevel_);
    if (xdgSurface_)
        xdg_surface_destroy(xdgSurface_);
    if (surface_)
        wl_surface_destroy(surface_);
    if (wmBase_)
        xdg_wm_base_destroy(wmBase_);
    if (shm_)
        wl_shm_destroy(shm_);
    if (compositor_)
        wl_compositor_destroy(compositor_);
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_)
        wl_display_disconnect(display_);
    toplevel_ = nullptr;
    xdgSurface_ = nullptr;
    surface_ = nullptr;
    wmBase_ = nullptr;
    shm_ = nullptr;
    compositor_ = nullptr;
    registry_ = nullptr;
    display_ = nullptr;
}

void TestToplevel::fillWithShm(uint32_t argb) {
    // The first buffer maps the window; a tiling compositor then sends the
    // tile's size, and the window is drawn again at that size.
    const auto [drawnWidth, drawnHeight] = attachSolidBuffer(argb);
    if (!dispatchUntil([this] { return width_ > 0 && height_ > 0; }))
        throw std::runtime_error("the compositor never gave the window a size");
    // If the first buffer was drawn at the fallback 640x480 and the compositor chose 800x600, a
    // second buffer of 800x600 replaces it. When the size was already known and has not changed,
    // one buffer is enough.
    if (width_ != drawnWidth || height_ != drawnHeight)
        attachSolidBuffer(argb);
}

std::pair<int, int> TestToplevel::attachSolidBuffer(uint32_t argb) {
    // The size is copied first because the roundtrip below can dispatch a configure that changes
    // width_ and height_; the caller needs the size that was really drawn.
    const int width = width_ > 0 ? width_ : fallbackWidth;
    const int height = height_ > 0 ? height_ : fallbackHeight;
    wl_buffer* buffer = makeSolidBuffer(shm_, width, height, argb);
    // The compositor releases a buffer once it is replaced; the one still
    // shown when the window closes is destroyed with the window.
    static const wl_buffer_listener releaseListener{onBufferRelease};
    wl_buffer_add_listener(buffer, &releaseListener, this);
    // The buffer must be in the set before events are dispatched: a release arriving in the
    // roundtrip erases it, and inserting it afterwards would leave a dangling pointer behind.
    liveBuffers_.insert(buffer);
    wl_surface_attach(surface_, buffer, 0, 0);
    wl_surface_damage(surface_, 0, 0, width, height);
    wl_surface_commit(surface_);
    roundtrip();
    return {width, height};
}

bool TestToplevel::dispatchUntil(const std::function<bool()>& done, int timeoutMs) {
    return TeskTest::dispatchUntil(display_, done, std::chrono::milliseconds(timeoutMs));
}

void TestToplevel::roundtrip() {
    if (wl_display_roundtrip(display_) < 0)
        throw std::runtime_error("the Wayland connection broke");
}

void TestToplevel::onRegistryGlobal(void* data, wl_registry* registry, uint32_t name,
                                    const char* interface, uint32_t version) {
    auto* self = static_cast<TestToplevel*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        self->compositor_ = static_cast<wl_compositor*>(wl_registry_bind(
            registry, name, &wl_compositor_interface, std::min(version, compositorVersion)));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        self->wmBase_ = static_cast<xdg_wm_base*>(wl_registry_bind(
            registry, name, &xdg_wm_base_interface, std::min(version, wmBaseVersion)));
        static const xdg_wm_base_listener pingListener{onWmPing};
        xdg_wm_base_add_listener(self->wmBase_, &pingListener, self);
    }
}

void TestToplevel::onRegistryGlobalRemove(void*, wl_registry*, uint32_t) {}

void TestToplevel::onWmPing(void*, xdg_wm_base* wmBase, uint32_t serial) {
    xdg_wm_base_pong(wmBase, serial);
}

// Ends a configure sequence: the size that onToplevelConfigure() stored takes effect here. A size
// of 0 leaves the choice to the client, so the previous size is kept, yet the window still counts
// as configured.
void TestToplevel::onSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    auto* self = static_cast<TestToplevel*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (self->pendingWidth_ > 0 && self->pendingHeight_ > 0) {
        self->width_ = self->pendingWidth_;
        self->height_ = self->pendingHeight_;
    }
    self->configured_ = true;
}

void TestToplevel::onToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                                       wl_array*) {
    auto* self = static_cast<TestToplevel*>(data);
    self->pendingWidth_ = width;
    self->pendingHeight_ = height;
}

// Only records the request; the window stays up until the object is destroyed.
void TestToplevel::onToplevelClose(void* data, xdg_toplevel*) {
    static_cast<TestToplevel*>(data)->closeRequested_ = true;
}

} // namespace TeskTest

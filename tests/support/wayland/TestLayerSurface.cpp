#include "tests/support/wayland/TestLayerSurface.h"

#include "tests/support/wayland/ShmBuffer.h"
#include "tools/wayland-dispatch/WaylandDispatch.h"

#include <wayland-client.h>

#include <cstring>
#include <stdexcept>

// The protocol names an argument "namespace", a C++ keyword.
#define namespace name_space
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace TeskTest {
namespace {

constexpr std::chrono::milliseconds configureTimeout{5000};

} // namespace

TestLayerSurface::TestLayerSurface(const LayerSurfaceOptions& options) {
    display_ = wl_display_connect(nullptr);
    if (!display_)
        throw std::runtime_error("cannot connect to the Wayland display");
    static const wl_registry_listener registryListener{onGlobal, [](void*, wl_registry*, uint32_t) {}};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    wl_display_roundtrip(display_);
    if (!compositor_ || !shm_ || !shell_) {
        release();
        throw std::runtime_error("the compositor offers no layer shell");
    }
    surface_ = wl_compositor_create_surface(compositor_);
    layerSurface_ = zwlr_layer_shell_v1_get_layer_surface(shell_, surface_, nullptr, options.layer,
                                                          options.nameSpace.c_str());
    static const zwlr_layer_surface_v1_listener listener{onConfigure, onClosed};
    zwlr_layer_surface_v1_add_listener(layerSurface_, &listener, this);
    zwlr_layer_surface_v1_set_anchor(layerSurface_, options.anchor);
    zwlr_layer_surface_v1_set_size(layerSurface_, static_cast<uint32_t>(options.width),
                                   static_cast<uint32_t>(options.height));
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface_, options.exclusiveZone);
    wl_surface_commit(surface_);
    if (!dispatchUntil(display_, [this] { return configured_; }, configureTimeout)) {
        release();
        throw std::runtime_error("the layer surface was never configured");
    }
}

TestLayerSurface::~TestLayerSurface() {
    release();
}

void TestLayerSurface::release() {
    if (layerSurface_)
        zwlr_layer_surface_v1_destroy(layerSurface_);
    if (surface_)
        wl_surface_destroy(surface_);
    for (wl_buffer* buffer : buffers_)
        wl_buffer_destroy(buffer);
    if (shell_)
        zwlr_layer_shell_v1_destroy(shell_);
    if (shm_)
        wl_shm_destroy(shm_);
    if (compositor_)
        wl_compositor_destroy(compositor_);
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void TestLayerSurface::fill(uint32_t argb) {
    wl_buffer* buffer = makeSolidBuffer(shm_, width_, height_, argb);
    buffers_.push_back(buffer);
    wl_surface_attach(surface_, buffer, 0, 0);
    wl_surface_damage(surface_, 0, 0, width_, height_);
    wl_surface_commit(surface_);
    wl_display_roundtrip(display_);
}

void TestLayerSurface::onGlobal(void* data, wl_registry* registry, uint32_t name,
                                const char* interface, uint32_t) {
    auto* self = static_cast<TestLayerSurface*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        self->compositor_ = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        self->shell_ = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 4));
}

void TestLayerSurface::onConfigure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial,
                                   uint32_t width, uint32_t height) {
    auto* self = static_cast<TestLayerSurface*>(data);
    self->width_ = static_cast<int>(width);
    self->height_ = static_cast<int>(height);
    self->configured_ = true;
    zwlr_layer_surface_v1_ack_configure(surface, serial);
}

void TestLayerSurface::onClosed(void*, zwlr_layer_surface_v1*) {}

} // namespace TeskTest

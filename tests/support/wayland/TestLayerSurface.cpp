/*
 * Puts a wlr layer-shell surface on the screen for a test. The constructor sends the surface's
 * state, commits it without a buffer and dispatches until the compositor answers with a size or
 * closes it; fill() then attaches a buffer of that size. The callbacks record what happened in
 * members, which the wait and the accessors read.
 */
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

constexpr std::chrono::milliseconds configureTimeout{30000};

} // namespace

// bindGlobal runs while connection_ is being built, so shell_ is declared before connection_; the
// other way round, its null initialiser would wipe the bound pointer.
TestLayerSurface::TestLayerSurface(const LayerSurfaceOptions& options)
    : connection_([this](wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
          bindGlobal(registry, name, interface);
      }) {
    if (!shell_)
        throw std::runtime_error("the compositor offers no layer shell");
    surface_ = wl_compositor_create_surface(connection_.compositor());
    layerSurface_ = zwlr_layer_shell_v1_get_layer_surface(shell_, surface_, nullptr, options.layer,
                                                          options.nameSpace.c_str());
    static const zwlr_layer_surface_v1_listener listener{onConfigure, onClosed};
    zwlr_layer_surface_v1_add_listener(layerSurface_, &listener, this);
    zwlr_layer_surface_v1_set_anchor(layerSurface_, options.anchor);
    zwlr_layer_surface_v1_set_size(layerSurface_, static_cast<uint32_t>(options.width),
                                   static_cast<uint32_t>(options.height));
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface_, options.exclusiveZone);
    if (options.margins) {
        const auto& [top, right, bottom, left] = *options.margins;
        zwlr_layer_surface_v1_set_margin(layerSurface_, top, right, bottom, left);
    }
    // The protocol wants this first commit to carry no buffer; it is what asks for a configure.
    wl_surface_commit(surface_);
    if (!connection_.dispatchUntil([this] { return configured_ || closed_; }, configureTimeout)) {
        // The destructor does not run when the constructor throws; connection_ is still destroyed
        // afterwards, as a finished member.
        release();
        throw std::runtime_error("the layer surface was never configured");
    }
}

TestLayerSurface::~TestLayerSurface() {
    release();
}

// Takes things down from the role object to its surface, then the buffers and the shell.
// connection_ outlives this call, so the requests still have a display to go to.
void TestLayerSurface::release() {
    if (layerSurface_)
        zwlr_layer_surface_v1_destroy(layerSurface_);
    if (surface_)
        wl_surface_destroy(surface_);
    for (wl_buffer* buffer : buffers_)
        wl_buffer_destroy(buffer);
    zwlr_layer_shell_v1_destroy(shell_);
}

void TestLayerSurface::fill(uint32_t argb) {
    wl_buffer* buffer = makeSolidBuffer(connection_.shm(), width_, height_, argb);
    // Kept until release(), since the compositor may read a buffer long after the commit.
    buffers_.push_back(buffer);
    wl_surface_attach(surface_, buffer, 0, 0);
    wl_surface_damage(surface_, 0, 0, width_, height_);
    wl_surface_commit(surface_);
    connection_.roundtrip();
}

void TestLayerSurface::bindGlobal(wl_registry* registry, uint32_t name, const char* interface) {
    if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        shell_ = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 4));
}

void TestLayerSurface::onConfigure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial,
                                   uint32_t width, uint32_t height) {
    auto* self = static_cast<TestLayerSurface*>(data);
    self->width_ = static_cast<int>(width);
    self->height_ = static_cast<int>(height);
    self->configured_ = true;
    // The acknowledgement must precede the commit that attaches a buffer, which fill() makes
    // later.
    zwlr_layer_surface_v1_ack_configure(surface, serial);
}

void TestLayerSurface::onClosed(void* data, zwlr_layer_surface_v1*) {
    static_cast<TestLayerSurface*>(data)->closed_ = true;
}

} // namespace TeskTest

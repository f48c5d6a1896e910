#pragma once

#include "tests/support/wayland/TestConnection.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct wl_buffer;
struct wl_registry;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace TeskTest {

struct LayerSurfaceOptions {
    uint32_t layer = 2;  // ZWLR_LAYER_SHELL_V1_LAYER_TOP
    uint32_t anchor = 0; // ZWLR_LAYER_SURFACE_V1_ANCHOR_* bits
    int width = 0;
    int height = 0;
    int exclusiveZone = 0;
    std::string nameSpace = "tesk-test";
    // Top, right, bottom, left; sent only when given.
    std::optional<std::array<int32_t, 4>> margins{};
};

// A wlr layer-shell surface on its own connection: created on the first
// output, waits for its first configure (or for the compositor closing it);
// fill() maps it at that size.
class TestLayerSurface {
public:
    explicit TestLayerSurface(const LayerSurfaceOptions& options);
    ~TestLayerSurface();
    TestLayerSurface(const TestLayerSurface&) = delete;
    TestLayerSurface& operator=(const TestLayerSurface&) = delete;

    // The size of the last configure.
    int width() const { return width_; }
    int height() const { return height_; }
    bool closed() const { return closed_; }
    void fill(uint32_t argb);

private:
    void bindGlobal(wl_registry* registry, uint32_t name, const char* interface);
    static void onConfigure(void*, zwlr_layer_surface_v1*, uint32_t, uint32_t, uint32_t);
    static void onClosed(void*, zwlr_layer_surface_v1*);
    void release();

    zwlr_layer_shell_v1* shell_ = nullptr;
    TestConnection connection_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layerSurface_ = nullptr;
    std::vector<wl_buffer*> buffers_;
    int width_ = 0;
    int height_ = 0;
    bool configured_ = false;
    bool closed_ = false;
};

} // namespace TeskTest

#pragma once

#include "platform/wayland/WaylandOutputInfo.h"

#include <cstdint>
#include <optional>
#include <vector>

class WaylandClient;
struct wl_output;
struct wl_surface;
struct wl_surface_listener;
struct wp_fractional_scale_v1;
struct wp_fractional_scale_v1_listener;

// A monitor scale split into the integer buffer scale and the factor on
// top of it: buffer scale x fractional scale = monitor scale.
struct ScaleSplit {
    int bufferScale = 1;
    float fractionalScale = 1.0f;
};

// How a surface's scale is learnt: the fractional-scale protocol, checked
// against the outputs the surface is on, or worked out from their sizes when
// no usable scale came. Followed for the surface's life, not only until a
// first scale is found: outputs change their scale and toplevels move.
class SurfaceScale {
public:
    static ScaleSplit split(float monitorScale);
    // A scale the compositor sent is taken only when finite and in (0, 8].
    static bool plausible(double scale);
    // Pixels per logical unit of an output, when its current mode and
    // logical size are both known and positive.
    static std::optional<float> expected(const WaylandOutputInfo& output);
    // The mean of both ratios, to the nearest 120th.
    static std::optional<float> fallback(const WaylandOutputInfo& output);

    static const wp_fractional_scale_v1_listener listener;
    static const wl_surface_listener surfaceListener;
    // Applies the scale the surface should have now (the compositor's, when
    // it fits the surface's outputs, else the outputs' own), when it changed.
    // Run by layer configures, output changes, and the surface's enter and
    // leave events.
    static void follow(WaylandClient& client);

private:
    static void preferredScale(void* data, wp_fractional_scale_v1* object, uint32_t scale);
    static void enter(void* data, wl_surface* surface, wl_output* output);
    static void leave(void* data, wl_surface* surface, wl_output* output);
    // The outputs whose scale the surface takes: for a toplevel those it
    // entered (the compositor places it and moves it), for other roles the
    // selected output they were made on.
    static std::vector<const WaylandOutputInfo*> outputsOf(const WaylandClient& client);
    static bool reportFits(const WaylandClient& client, float reported);
    static void applyReported(WaylandClient& client, float reported);
    static void applyFallback(WaylandClient& client);
    // False when the split is the one in force.
    static bool apply(WaylandClient& client, ScaleSplit split);
};

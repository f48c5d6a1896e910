#pragma once

#include "platform/wayland/WaylandOutputInfo.h"

#include <cstdint>
#include <optional>

class WaylandClient;
struct wp_fractional_scale_v1;
struct wp_fractional_scale_v1_listener;

// A monitor scale split into the integer buffer scale and the factor on
// top of it: buffer scale x fractional scale = monitor scale.
struct ScaleSplit {
    int bufferScale = 1;
    float fractionalScale = 1.0f;
};

// How a surface's scale is learnt: the fractional-scale protocol, checked
// against the output's sizes, or worked out from them when no usable scale
// came.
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
    // Run by layer configures until a scale was detected.
    static void detectFallback(WaylandClient& client);

private:
    static void preferredScale(void* data, wp_fractional_scale_v1* object, uint32_t scale);
    static void apply(WaylandClient& client, ScaleSplit split);
};

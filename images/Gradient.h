#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace Vorel {

// One stop, every value in 0..1; colour straight.
struct GradientStop {
    float offset = 0;
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
};

enum class GradientSpread { Pad = 0, Repeat = 1, Reflect = 2 };

// Where t is 0 and 1, in units of the image size. Linear: t grows along
// (dx, dy) from (x0, y0), divided by `length` (the squared length). Radial:
// the distance from (x0, y0), less `inner`, divided by `span`.
struct GradientGeometry {
    bool radial = false;
    float x0 = 0;
    float y0 = 0;
    float dx = 0;
    float dy = 0;
    float length = 1;
    float inner = 0;
    float span = 1;
};

// "repeat"; "reflect" or "mirror"; anything else, null included, pads.
GradientSpread gradientSpreadNamed(const char* name);
// The geometry of "linear" or "radial" from its values; empty for another
// type and for a degenerate direction or radius.
std::optional<GradientGeometry> gradientGeometry(std::string_view type,
                                                 std::span<const float> values);
// The working stops: clamped to 0..1, sorted by offset.
std::vector<GradientStop> sortedGradientStops(std::span<const GradientStop> stops);
// t after the spread.
float spreadGradientPosition(float t, GradientSpread spread);
// Straight R, G, B, A at t from sorted stops.
std::array<float, 4> sampleGradientStops(std::span<const GradientStop> stops, float t);
// width x height premultiplied RGBA8 pixels into `out` (width x height x 4);
// returns early, the rows below unmade, once `stop` asks.
void renderGradient(std::span<std::uint8_t> out, int width, int height,
                    const GradientGeometry& geometry, std::span<const GradientStop> stops,
                    GradientSpread spread, std::stop_token stop = {});

} // namespace Vorel

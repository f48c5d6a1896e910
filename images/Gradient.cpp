/*
 * Turns a gradient's type, values and stops into premultiplied RGBA8 pixels. The geometry and the
 * sorted stops are prepared once; renderGradient then takes each pixel's centre, gets t from the
 * geometry, applies the spread, blends the two stops around t and multiplies by alpha. Rendering
 * does not sort, so stops must have passed through sortedGradientStops first.
 */
#include "images/Gradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vorel {

namespace {

// The linear case compares this with a squared length, so end points about 0.0001 apart or closer
// are refused; the radial case compares it with the radius itself.
constexpr float degenerate = 1e-8f;

// Clamps to 0..1; NaN (from infinite or NaN values) becomes 0, so that no
// byte conversion sees it.
float unit(float value) {
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

std::uint8_t gradientByte(float value) {
    // The cast truncates, so adding 0.5 rounds to nearest: 0.5 gives 128, and 1 gives 255.5 and so
    // 255.
    return static_cast<std::uint8_t>(unit(value) * 255.0f + 0.5f);
}

std::optional<GradientGeometry> linearGeometry(std::span<const float> v) {
    GradientGeometry g;
    if (v.size() < 4) {
        // The default runs from the top left to the bottom right corner. The length is squared, 1
        // + 1 = 2, which puts the image's middle at t = 0.5.
        g.dx = 1;
        g.dy = 1;
        g.length = 2;
        return g;
    }
    g.x0 = v[0];
    g.y0 = v[1];
    g.dx = v[2] - v[0];
    g.dy = v[3] - v[1];
    g.length = g.dx * g.dx + g.dy * g.dy;
    // Negated so that a NaN length is refused too; `length <= degenerate` would let it pass.
    if (!(g.length > degenerate))
        return std::nullopt;
    return g;
}

std::optional<GradientGeometry> radialGeometry(std::span<const float> v) {
    GradientGeometry g;
    g.radial = true;
    if (v.size() < 3) {
        g.x0 = 0.5f;
        g.y0 = 0.5f;
        g.span = 0.5f;
        return g;
    }
    const float radius = v[2];
    if (!(radius > degenerate))
        return std::nullopt;
    // From five values on, the focal point stands in for the centre.
    const bool focal = v.size() >= 5;
    g.x0 = focal ? v[3] : v[0];
    g.y0 = focal ? v[4] : v[1];
    g.inner = v.size() >= 6 ? v[5] : 0.0f;
    // An inner radius at or beyond the outer one would make the span zero or negative. The floor
    // keeps the division defined and leaves a hard edge at `inner`.
    g.span = std::max(radius - g.inner, degenerate);
    return g;
}

float positionAt(const GradientGeometry& g, float u, float v) {
    if (g.radial) {
        const float du = u - g.x0;
        const float dv = v - g.y0;
        return (std::sqrt(du * du + dv * dv) - g.inner) / g.span;
    }
    // Projects the point onto the direction; dividing by the squared length makes t exactly 1 at
    // the end point.
    return ((u - g.x0) * g.dx + (v - g.y0) * g.dy) / g.length;
}

} // namespace

GradientSpread gradientSpreadNamed(const char* name) {
    const std::string_view spread = name ? name : "";
    if (spread == "repeat")
        return GradientSpread::Repeat;
    if (spread == "reflect" || spread == "mirror")
        return GradientSpread::Reflect;
    return GradientSpread::Pad;
}

std::optional<GradientGeometry> gradientGeometry(std::string_view type,
                                                 std::span<const float> values) {
    if (type == "linear")
        return linearGeometry(values);
    if (type == "radial")
        return radialGeometry(values);
    return std::nullopt;
}

std::vector<GradientStop> sortedGradientStops(std::span<const GradientStop> stops) {
    std::vector<GradientStop> sorted;
    sorted.reserve(stops.size());
    // Clamping comes before sorting because a NaN offset would break the ordering that std::sort
    // requires.
    for (const GradientStop& s : stops)
        sorted.push_back({unit(s.offset), unit(s.r), unit(s.g), unit(s.b), unit(s.a)});
    std::sort(sorted.begin(), sorted.end(),
              [](const GradientStop& a, const GradientStop& b) { return a.offset < b.offset; });
    return sorted;
}

float spreadGradientPosition(float t, GradientSpread spread) {
    switch (spread) {
    case GradientSpread::Repeat: {
        // fmod keeps the sign of t, so -0.25 stays -0.25 and is lifted to 0.75.
        const float r = std::fmod(t, 1.0f);
        return r < 0 ? r + 1.0f : r;
    }
    case GradientSpread::Reflect: {
        // One period is there and back, 2 long: 1.25 folds to 0.75, and -0.25 becomes 1.75, then
        // 0.25.
        float r = std::fmod(t, 2.0f);
        if (r < 0)
            r += 2.0f;
        return r > 1.0f ? 2.0f - r : r;
    }
    case GradientSpread::Pad:
        break;
    }
    return unit(t);
}

std::array<float, 4> sampleGradientStops(std::span<const GradientStop> stops, float t) {
    if (stops.empty())
        return {0, 0, 0, 1};
    const GradientStop& first = stops.front();
    const GradientStop& last = stops.back();
    if (stops.size() == 1 || t <= first.offset)
        return {first.r, first.g, first.b, first.a};
    if (t >= last.offset)
        return {last.r, last.g, last.b, last.a};
    std::size_t i = 1;
    // Needs no bounds test: t is below the last offset here, so the loop stops there at the
    // latest. A NaN t fails every comparison and stays at i = 1; its NaN colour becomes 0 in
    // renderGradient.
    while (t > stops[i].offset)
        ++i;
    const GradientStop& p = stops[i - 1];
    const GradientStop& n = stops[i];
    const float width = n.offset - p.offset;
    const float f = width <= 0 ? 0.0f : (t - p.offset) / width;
    return {p.r + (n.r - p.r) * f, p.g + (n.g - p.g) * f, p.b + (n.b - p.b) * f,
            p.a + (n.a - p.a) * f};
}

void renderGradient(std::span<std::uint8_t> out, int width, int height,
                    const GradientGeometry& geometry, std::span<const GradientStop> stops,
                    GradientSpread spread, std::stop_token stop) {
    std::uint8_t* pixel = out.data();
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);
    // The stop is tested between rows, so a row once begun is finished.
    for (int y = 0; y < height && !stop.stop_requested(); ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / fh;
        for (int x = 0; x < width; ++x, pixel += 4) {
            const float u = (static_cast<float>(x) + 0.5f) / fw;
            const float t = spreadGradientPosition(positionAt(geometry, u, v), spread);
            const std::array<float, 4> c = sampleGradientStops(stops, t);
            const float alpha = unit(c[3]);
            // Stops blend as straight colour and are multiplied only here. With the colour clamped
            // first, no colour byte can exceed the alpha byte.
            pixel[0] = gradientByte(unit(c[0]) * alpha);
            pixel[1] = gradientByte(unit(c[1]) * alpha);
            pixel[2] = gradientByte(unit(c[2]) * alpha);
            pixel[3] = gradientByte(alpha);
        }
    }
}

} // namespace Vorel

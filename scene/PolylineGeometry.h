#pragma once

#include "renderer/Model.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace Vorel::polyline_detail {

struct OffsetBuildStats {
    std::uint64_t steps = 0;
};

// Offsets from every point to the first side of a strip of the given widths:
// mitred joins cut back to twice the width, flat ends, zero-length segments
// taking their neighbours' directions.
std::vector<glm::vec2> buildOffsets(const std::vector<glm::vec2>& points,
                                    const std::vector<float>& widths, OffsetBuildStats* stats);

// One value per point: the given values where present, the nearest present
// value before the first and after the last, and in between interpolated
// along the arc length; the default everywhere when none is present.
template <typename Value, typename Item, typename Getter, typename Interpolate>
void resolveStyles(const std::vector<Item>& items, const std::vector<float>& arcLengths,
                   const Value& fallback, std::vector<Value>& out, Getter getter,
                   Interpolate interpolate) {
    const std::size_t n = items.size();
    out.assign(n, fallback);
    std::vector<std::size_t> present;
    for (std::size_t i = 0; i < n; ++i) {
        if (getter(items[i]).has_value()) {
            present.push_back(i);
        }
    }
    if (present.empty()) {
        return;
    }
    for (std::size_t i = 0; i <= present.front(); ++i) {
        out[i] = *getter(items[present.front()]);
    }
    for (std::size_t i = present.back(); i < n; ++i) {
        out[i] = *getter(items[present.back()]);
    }
    for (std::size_t p = 0; p + 1 < present.size(); ++p) {
        const std::size_t k = present[p];
        const std::size_t m = present[p + 1];
        const Value& a = *getter(items[k]);
        const Value& b = *getter(items[m]);
        const float gap = arcLengths[m] - arcLengths[k];
        for (std::size_t i = k; i <= m; ++i) {
            float t = 0.0f;
            if (gap > 1e-5f) {
                t = (arcLengths[i] - arcLengths[k]) / gap;
                t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            }
            out[i] = interpolate(a, b, t);
        }
    }
}

float interpolateWidth(const float& a, const float& b, float t);
// Interpolates premultiplied, so a fading end keeps the other end's hue.
glm::vec4 interpolateColour(const glm::vec4& a, const glm::vec4& b, float t);

// One point as the strip builder reads it.
struct StripPoint {
    glm::vec2 position;
    bool world = false;
    std::optional<float> width;
    std::optional<glm::vec4> colour;
};

struct StripInput {
    std::vector<StripPoint> points;
    glm::vec2 worldOrigin{0.0f};
    float width = 0.0f;
    glm::vec4 colour{1.0f};
    // Widths in the renderer's logical pixels rather than after the local transform.
    bool screenWidths = false;
    glm::mat4 parent{1.0f};
    glm::mat4 local{1.0f};
    glm::mat4 projection{1.0f};
    int viewportWidth = 1;
    int viewportHeight = 1;
};

// Two vertices per point in local coordinates, colours without opacity; the
// indices are rewritten only when their count changes. A singular transform
// yields no vertices.
void buildStrip(const StripInput& input, std::vector<vkr::Vertex>& vertices,
                std::vector<std::uint16_t>& indices);

} // namespace Vorel::polyline_detail

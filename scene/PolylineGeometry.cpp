/*
 * Turns a styled line into a triangle strip. buildStrip places the points with the matrices, fills
 * in widths and colours along the arc length, gets one sideways offset per point from buildOffsets
 * and takes both sides back to local coordinates through the inverse matrix. Screen widths differ
 * in where the offset is applied: in pixels after the perspective divide instead of in the
 * coordinates after the parent transform.
 */
#include "scene/PolylineGeometry.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace Vorel::polyline_detail {

namespace {

constexpr float epsilon = 1e-5f;

glm::vec2 direction(const glm::vec2& from, const glm::vec2& to) {
    const glm::vec2 delta = to - from;
    const float length = glm::length(delta);
    // Too short a segment yields the zero vector, which isZero recognises as having no direction.
    return length <= epsilon ? glm::vec2(0.0f) : delta / length;
}

bool isZero(const glm::vec2& v) {
    return glm::length(v) <= epsilon;
}

// Points along the averaged normals of both segments, stretched by 1 / s to keep the strip's
// width. A right-angle turn from (1, 0) to (0, 1) with half width 1 has s = 0.707 and gives (-1,
// 1), one unit from both lines. The limit of 4 * halfWidth applies once s falls below 0.25.
glm::vec2 offsetAt(glm::vec2 incoming, glm::vec2 outgoing, float halfWidth) {
    if (isZero(incoming) && isZero(outgoing)) {
        return glm::vec2(0.0f);
    }
    if (isZero(incoming)) {
        incoming = outgoing;
    } else if (isZero(outgoing)) {
        outgoing = incoming;
    }
    const glm::vec2 normal(-outgoing.y, outgoing.x);
    glm::vec2 miter(-(incoming.y + outgoing.y), incoming.x + outgoing.x);
    const float miterLength = glm::length(miter);
    if (miterLength > epsilon && glm::length(miter / miterLength) > epsilon) {
        miter /= miterLength;
    } else {
        // A full reversal makes the two normals cancel, so the outgoing one is used alone.
        miter = normal;
    }
    const float s = glm::dot(miter, normal);
    if (std::abs(s) <= epsilon) {
        return normal * halfWidth;
    }
    return miter * std::min(4.0f * halfWidth, std::max(-4.0f * halfWidth, halfWidth / s));
}

bool invertible(const glm::mat4& m) {
    const float determinant = glm::determinant(m);
    // NaN passes the test against 0, hence the finite check.
    return determinant != 0.0f && std::isfinite(determinant);
}

} // namespace

std::vector<glm::vec2> buildOffsets(const std::vector<glm::vec2>& points,
                                    const std::vector<float>& widths, OffsetBuildStats* stats) {
    const std::size_t n = points.size();
    std::vector<glm::vec2> offsets(n, glm::vec2(0.0f));
    if (n == 0) {
        return offsets;
    }
    std::vector<glm::vec2> segments(n - 1);
    for (std::size_t j = 0; j + 1 < n; ++j) {
        segments[j] = direction(points[j], points[j + 1]);
    }
    // Sweeps forwards and then backwards so short segments borrow a direction: for points A, A, B
    // all three get that of A to B. The first incoming and the last outgoing stay zero, and
    // offsetAt replaces them by the other side.
    std::vector<glm::vec2> incoming(n, glm::vec2(0.0f));
    for (std::size_t i = 1; i < n; ++i) {
        incoming[i] = isZero(segments[i - 1]) ? incoming[i - 1] : segments[i - 1];
    }
    std::vector<glm::vec2> outgoing(n, glm::vec2(0.0f));
    for (std::size_t i = n - 1; i-- > 0;) {
        outgoing[i] = isZero(segments[i]) ? outgoing[i + 1] : segments[i];
    }
    if (stats != nullptr) {
        stats->steps += 3 * (n - 1);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const float halfWidth = i < widths.size() && widths[i] > 0.0f ? 0.5f * widths[i] : 0.0f;
        offsets[i] = offsetAt(incoming[i], outgoing[i], halfWidth);
    }
    return offsets;
}

float interpolateWidth(const float& a, const float& b, float t) {
    return a + (b - a) * t;
}

glm::vec4 interpolateColour(const glm::vec4& a, const glm::vec4& b, float t) {
    const float alpha = a.a + (b.a - a.a) * t;
    if (alpha <= epsilon) {
        return glm::vec4(0.0f);
    }
    // Halfway from opaque red to transparent black the red is 0.5 / 0.5 = 1 at alpha 0.5; mixing
    // the plain colours would darken it to 0.5.
    const glm::vec3 from = glm::vec3(a) * a.a;
    const glm::vec3 to = glm::vec3(b) * b.a;
    return glm::vec4((from + (to - from) * t) / alpha, alpha);
}

void buildStrip(const StripInput& input, std::vector<vkr::Vertex>& vertices,
                std::vector<std::uint16_t>& indices) {
    const std::size_t n = input.points.size();
    vertices.clear();
    const glm::mat4 transform = input.parent * input.local;
    const glm::mat4 toClip = input.projection * transform;
    if (n < 2 || !invertible(toClip)) {
        return;
    }
    const auto w = static_cast<float>(std::max(input.viewportWidth, 1));
    const auto h = static_cast<float>(std::max(input.viewportHeight, 1));
    std::vector<glm::vec4> clip(n);
    std::vector<glm::vec2> placed(n);
    std::vector<float> arcs(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const StripPoint& point = input.points[i];
        const glm::vec2 q = point.world ? point.position - input.worldOrigin : point.position;
        const glm::vec4 a = (point.world ? input.parent : transform) * glm::vec4(q, 0.0f, 1.0f);
        clip[i] = input.projection * a;
        placed[i] = glm::vec2(a);
        if (i > 0) {
            // Arc lengths are measured here, before screen widths replace the placed points by
            // pixels, so styles spread the same way in both modes.
            arcs[i] = arcs[i - 1] + glm::distance(placed[i - 1], placed[i]);
        }
    }
    std::vector<float> widths;
    resolveStyles(input.points, arcs, input.width, widths,
                  [](const StripPoint& p) -> const std::optional<float>& { return p.width; },
                  interpolateWidth);
    std::vector<glm::vec4> colours;
    resolveStyles(input.points, arcs, input.colour, colours,
                  [](const StripPoint& p) -> const std::optional<glm::vec4>& { return p.colour; },
                  interpolateColour);
    if (input.screenWidths) {
        for (std::size_t i = 0; i < n; ++i) {
            const float v = std::abs(clip[i].w) > epsilon ? 1.0f / clip[i].w : 1.0f;
            // Clip coordinates to pixels: x = 0 in a viewport 800 wide gives 400. The side points
            // below undo this with the w of their centre point and keep its depth.
            placed[i] = glm::vec2((clip[i].x * v + 1.0f) * 0.5f * w, (clip[i].y * v + 1.0f) * 0.5f * h);
        }
    }
    const std::vector<glm::vec2> offsets = buildOffsets(placed, widths, nullptr);
    const glm::mat4 inverse = glm::inverse(toClip);
    vertices.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        for (const float side : {1.0f, -1.0f}) {
            const glm::vec2 s = placed[i] + side * offsets[i];
            const glm::vec4 sideClip =
                input.screenWidths
                    ? glm::vec4((s.x / w * 2.0f - 1.0f) * clip[i].w,
                                (s.y / h * 2.0f - 1.0f) * clip[i].w, clip[i].z, clip[i].w)
                    : input.projection * glm::vec4(s, 0.0f, 1.0f);
            glm::vec4 local = inverse * sideClip;
            if (std::abs(local.w) > epsilon) {
                local = glm::vec4(glm::vec3(local) / local.w, local.w);
            }
            const glm::vec4& colour = colours[i];
            vertices.push_back(vkr::Vertex{local.x, local.y, local.z, colour.r, colour.g, colour.b,
                                           colour.a, side > 0.0f ? 0.0f : 1.0f, 0.0f});
        }
    }
    // The indices depend on the point count alone, so a matching size means they are already
    // right. Three points give 0, 1, 2, 2, 1, 3 and then 2, 3, 4, 4, 3, 5.
    if (indices.size() != 6 * (n - 1)) {
        indices.clear();
        indices.reserve(6 * (n - 1));
        for (std::size_t k = 1; k < n; ++k) {
            // With maxPoints points the last segment starts at 65532 and its highest index, 65535,
            // just fits 16 bits.
            const auto a = static_cast<std::uint16_t>(2 * k - 2);
            indices.insert(indices.end(), {a, static_cast<std::uint16_t>(a + 1),
                                           static_cast<std::uint16_t>(a + 2),
                                           static_cast<std::uint16_t>(a + 2),
                                           static_cast<std::uint16_t>(a + 1),
                                           static_cast<std::uint16_t>(a + 3)});
        }
    }
}

} // namespace Vorel::polyline_detail

/*
 * Builds the mesh of an ellipse, a sector of one, or a ring, running from a start to an end angle.
 * The setters store a value and mark the shape only if it really changes; the mesh itself waits
 * for prepare(). There the settings are also compared with those of the last build, which catches
 * a changed rectangle or inset as well. Animation keys enter through the same setters.
 */
#include "scene/Circle.h"

#include "app/FloatNarrowing.h"
#include "scene/MeshBuilding.h"

#include <algorithm>
#include <cmath>

namespace Vorel {

namespace {

int boundedResolution(int resolution) {
    // At least 3, the fewest sides that enclose an area; the upper limit bounds the mesh size.
    return std::clamp(resolution, 3, Circle::maxResolution);
}

// Degrees in [0, 360). The remainder keeps huge angles from looping forever;
// a non-finite angle counts as 0.
float normalisedDegrees(const Angle& angle) {
    float degrees = narrowToFloat(angle.value * Angle::degreesPerRadian);
    if (!std::isfinite(degrees)) {
        return 0.0f;
    }
    degrees = std::fmod(degrees, 360.0f);
    // The remainder keeps the sign of its input, so -90 becomes 270 here. A tiny negative value
    // can round up to exactly 360, which the return turns into 0.
    if (degrees < 0.0f) {
        degrees += 360.0f;
    }
    return degrees >= 360.0f ? 0.0f : degrees;
}

// A NaN or negative radius counts as 0.
float nonNegative(float value) {
    return value > 0.0f ? value : 0.0f;
}

bool sameSingle(const Angle& a, const Angle& b) {
    // The mesh is built from single-precision angles, so a smaller difference would not show. The
    // tag is not compared.
    return narrowToFloat(a.value) == narrowToFloat(b.value);
}

void appendPerimeter(vkr::Model& mesh, const Point& centre, const Point& radii, int segments,
                     float sweep, float start) {
    constexpr float pi = 3.1415927f;
    // Inclusive, giving segments + 1 points: a full circle repeats its first position at the end,
    // so closing it needs no special index.
    for (int i = 0; i <= segments; ++i) {
        const float angle =
            (static_cast<float>(i) / static_cast<float>(segments) * sweep + start) * pi / 180.0f;
        mesh.vertices.push_back(vkr::Vertex{centre.x + radii.x * std::cos(angle),
                                            centre.y + radii.y * std::sin(angle), 0.0f, 0.0f,
                                            0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    }
}

void appendTriangle(vkr::Model& mesh, int a, int b, int c) {
    mesh.indices.insert(mesh.indices.end(), {static_cast<std::uint16_t>(a),
                                             static_cast<std::uint16_t>(b),
                                             static_cast<std::uint16_t>(c)});
}

} // namespace

Circle::Circle(const AABB& rect, const glm::vec4& colour, int resolution)
    : FlatShape(Type::Circle, rect, colour, 1)
    , resolution_(boundedResolution(resolution)) {}

void Circle::setStart(const Angle& angle) {
    if (sameSingle(angle, start_)) {
        return;
    }
    start_ = angle;
    markChanged();
}

void Circle::setEnd(const Angle& angle) {
    if (sameSingle(angle, end_)) {
        return;
    }
    end_ = angle;
    markChanged();
}

void Circle::setStartDegrees(float degrees) {
    setStart(Angle{0, static_cast<double>(degrees) / Angle::degreesPerRadian});
}

void Circle::setEndDegrees(float degrees) {
    setEnd(Angle{0, static_cast<double>(degrees) / Angle::degreesPerRadian});
}

void Circle::setResolution(int resolution) {
    const int bounded = boundedResolution(resolution);
    if (bounded == resolution_) {
        return;
    }
    resolution_ = bounded;
    markChanged();
}

void Circle::prepare() {
    rebuildIfNeeded(false);
}

bool Circle::matchesBuilt(float start, float end) const {
    return sameCorners(getRect(), built_.rect) && getInset() == built_.inset &&
           start == built_.start && end == built_.end && resolution_ == built_.resolution;
}

void Circle::rebuildIfNeeded(bool force) {
    const float start = normalisedDegrees(start_);
    const float end = normalisedDegrees(end_);
    float sweep = end - start;
    // The sweep runs forwards from start to end, in (0, 360]. From 270 to 90 the difference is
    // -180 and becomes 180; equal angles give a whole circle.
    if (!(sweep > 0.0f)) {
        sweep += 360.0f;
    }
    if (!force && !rebuildNeeded() && matchesBuilt(start, end)) {
        return;
    }
    vkr::Model& mesh = *getModel();
    emptyMesh(mesh);
    const AABB& rect = getRect();
    // Recorded before the early return, so that built_ also describes a mesh left without
    // triangles.
    built_ = BuiltSettings{rect, getInset(), start, end, resolution_};
    clearRebuildNeeded();
    if (!isFiniteBox(rect)) {
        return;
    }
    // The resolution is for a whole circle and is scaled by the sweep: 32 over 100 degrees gives
    // 8.9, rounded up to 9 segments.
    const int segments = std::max(
        static_cast<int>(std::ceil(static_cast<float>(resolution_) * (sweep / 360.0f))), 1);
    const Point radii(nonNegative(rect.halfSize.x), nonNegative(rect.halfSize.y));
    const Point innerRadii(nonNegative(radii.x - getInset()), nonNegative(radii.y - getInset()));
    // An inset that uses up both radii leaves no hole, so the shape is filled. If one inner radius
    // remains, it is still a ring, with the hole flattened to a line.
    const bool ring = getInset() > 0.0f && (innerRadii.x > 0.0f || innerRadii.y > 0.0f);
    if (ring) {
        appendPerimeter(mesh, rect.centre, radii, segments, sweep, start);
        appendPerimeter(mesh, rect.centre, innerRadii, segments, sweep, start);
        // The distance from an outer point to its inner partner. With two segments the outer
        // points are 0 to 2 and the inner ones 3 to 5, so the first quad is (0, 1, 4) and (0, 4,
        // 3).
        const int stride = segments + 1;
        for (int k = 0; k < segments; ++k) {
            appendTriangle(mesh, k, k + 1, k + 1 + stride);
            appendTriangle(mesh, k, k + 1 + stride, k + stride);
        }
    } else {
        // The centre is vertex 0, which shifts the perimeter points to 1 and up for the fan below.
        mesh.vertices.push_back(
            vkr::Vertex{rect.centre.x, rect.centre.y, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
        appendPerimeter(mesh, rect.centre, radii, segments, sweep, start);
        for (int i = 1; i <= segments; ++i) {
            appendTriangle(mesh, 0, i, i + 1);
        }
    }
    dropCollapsedTriangles(mesh);
    paintVertices(mesh, vertexColour());
    writeTextureCoordinates(mesh, 1.0f);
}

void Circle::applyAnimationDerived(const KeyFrame& key) {
    if (key.carries(KeyFrame::CircleStart)) {
        // Only the start moves while the end stays, so this changes the sweep and does not rotate
        // the shape.
        setStartDegrees(key.circleStart);
    }
    FlatShape::applyAnimationDerived(key);
}

} // namespace Vorel

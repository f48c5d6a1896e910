/*
 * Turns three numbers in [0, 1] into a birth position and a direction for a particle. A point is
 * first placed on the configured shape around its centre, then shifted by the offset and the
 * jitter. The direction is either the caller's fallback or the outward direction from the centre,
 * turned according to the direction mode.
 */
#include "scene/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Vorel {

namespace {

struct ShapePoint {
    Point local;
    // Only the ellipses have a radial direction of their own.
    std::optional<Point> radial;
};

// Walks a distance along the outline of the rectangle from its corner
// (-w/2, -h/2): +x, then +y, then -x, then -y.
Point boxEdgePoint(Point size, float a) {
    // The tiny minimum gives a box of zero size an outline that can still be walked.
    const float w = std::max(size.x, 1e-6f);
    const float h = std::max(size.y, 1e-6f);
    // For a 4 by 2 box, a = 0.5 walks 6 of 12 units: 4 use up the first side and 2 the second,
    // ending at (2, 1).
    float distance = a * 2.0f * (w + h);
    if (distance <= w) {
        return Point{-w / 2.0f + distance, -h / 2.0f};
    }
    distance -= w;
    if (distance <= h) {
        return Point{w / 2.0f, -h / 2.0f + distance};
    }
    distance -= h;
    if (distance <= w) {
        return Point{w / 2.0f - distance, h / 2.0f};
    }
    distance -= w;
    // At a = 1 rounding may leave slightly more than h, which would overshoot the starting corner.
    return Point{-w / 2.0f, h / 2.0f - std::min(distance, h)};
}

ShapePoint ellipsePoint(const ParticleShapeConfig& shape, bool edge, float a, float b) {
    const float angle = shape.arcStart + a * shape.arcAngle;
    const float radius =
        edge ? 1.0f : std::sqrt(shape.innerRadius * shape.innerRadius * (1.0f - b) + b);
    const Point radial{std::cos(angle), std::sin(angle)};
    // Here the size holds the half axes, whereas the box and the line treat it as a full extent.
    // The radial direction stays a unit vector, unscaled by the size.
    return ShapePoint{Point{shape.size.x * radial.x * radius, shape.size.y * radial.y * radius}, radial};
}

ShapePoint localPoint(const ParticleShapeConfig& shape, float a, float b) {
    switch (static_cast<ParticleShapeType>(shape.type)) {
    case ParticleShapeType::Line:
        // One number drives both axes, so the points lie on the diagonal of the size.
        return ShapePoint{Point{(a - 0.5f) * shape.size.x, (a - 0.5f) * shape.size.y}, std::nullopt};
    case ParticleShapeType::Box:
        return ShapePoint{Point{(a - 0.5f) * shape.size.x, (b - 0.5f) * shape.size.y}, std::nullopt};
    case ParticleShapeType::BoxEdge:
        return ShapePoint{boxEdgePoint(shape.size, a), std::nullopt};
    case ParticleShapeType::Ellipse:
        return ellipsePoint(shape, false, a, b);
    case ParticleShapeType::EllipseEdge:
        return ellipsePoint(shape, true, a, b);
    default:
        return ShapePoint{};
    }
}

Point turned(Point unit, std::uint32_t mode) {
    switch (static_cast<ParticleDirectionMode>(mode)) {
    case ParticleDirectionMode::Inward:
        return Point{-unit.x, -unit.y};
    case ParticleDirectionMode::TangentClockwise:
        return Point{unit.y, -unit.x};
    case ParticleDirectionMode::TangentCounterClockwise:
        return Point{-unit.y, unit.x};
    default:
        return unit;
    }
}

} // namespace

ParticleShapeSample ParticleEmitter::sampleShape(const ParticleShapeConfig& shape, Point fallbackDirection,
                                                 float a, float b, float c) {
    a = std::clamp(a, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    c = std::clamp(c, 0.0f, 1.0f);
    const ShapePoint born = localPoint(shape, a, b);
    // Jitter is centred: 0.5 adds nothing, while 0 and 1 shift by the full amount either way.
    const Point position{shape.offset.x + born.local.x + shape.positionJitter.x * (2.0f * b - 1.0f),
                         shape.offset.y + born.local.y + shape.positionJitter.y * (2.0f * c - 1.0f)};
    if (shape.directionMode == static_cast<std::uint32_t>(ParticleDirectionMode::Vector)) {
        return ParticleShapeSample{position, fallbackDirection};
    }
    // Shapes without a radial direction use the line from the centre to the position, jitter
    // included.
    const Point radial =
        born.radial.value_or(Point{position.x - shape.offset.x, position.y - shape.offset.y});
    const float squared = radial.x * radial.x + radial.y * radial.y;
    // Too close to the centre there is no direction to normalise, and dividing by the length could
    // give NaN. The fallback is returned unturned.
    if (squared <= 1e-8f) {
        return ParticleShapeSample{position, fallbackDirection};
    }
    const float length = std::sqrt(squared);
    return ParticleShapeSample{position, turned(Point{radial.x / length, radial.y / length}, shape.directionMode)};
}

} // namespace Vorel

/*
 * Mends a particle configuration so that its numbers are finite, ordered and within limits, rather
 * than rejecting it. Small helpers each handle one kind of value, such as a range, a colour, a
 * direction or a list of keys, and validateConfig applies them to a copy and returns it. Replacing
 * non-finite values comes before clamping, sorting or swapping, because comparisons with NaN would
 * make those steps unreliable.
 */
#include "scene/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vorel {

namespace {

constexpr float fullTurn = 6.2831855f;

float finiteOr(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

// Non-finite and negative values become 0.
float nonNegative(float value) {
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

Point finitePoint(Point point) {
    return Point{finiteOr(point.x, 0.0f), finiteOr(point.y, 0.0f)};
}

// Red, green and blue are never negative and have no upper bound; alpha is
// an opacity.
glm::vec4 finiteColour(const glm::vec4& colour) {
    // An alpha that is not finite becomes 0, so such a colour is fully transparent.
    return glm::vec4(nonNegative(colour.r), nonNegative(colour.g), nonNegative(colour.b),
                     std::clamp(finiteOr(colour.a, 0.0f), 0.0f, 1.0f));
}

ParticleRange orderedRange(ParticleRange range) {
    // The minimum is mended first because the maximum falls back to it: (NaN, 5) becomes (0, 5),
    // (3, NaN) becomes (3, 3), and (5, 2) is swapped to (2, 5).
    range.min = finiteOr(range.min, 0.0f);
    range.max = finiteOr(range.max, range.min);
    if (range.min > range.max) {
        std::swap(range.min, range.max);
    }
    return range;
}

ParticleRange flooredRange(ParticleRange range, float floor) {
    // Ordering first means that raising the minimum can pass the maximum only when both lie below
    // the floor: with floor 0, (-1, 3) becomes (0, 3) and (-2, -1) becomes (0, 0).
    range = orderedRange(range);
    range.min = std::max(range.min, floor);
    range.max = std::max(range.max, range.min);
    return range;
}

// Rounding leaves a divided direction's squared length within 1e-7 of 1;
// one that close is kept, or validating it again could move it by a bit.
constexpr double unitSquaredTolerance = 1e-6;

Point unitDirection(Point direction) {
    // In double, so that large finite components cannot overflow the length.
    const double x = direction.x;
    const double y = direction.y;
    const double squared = x * x + y * y;
    // A length below 1e-6 counts as no direction and gets the fixed fallback (0, -1), which also
    // avoids a division by zero. (3, 4) has a squared length of 25 and becomes (0.6, 0.8).
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || squared < 1e-12) {
        return Point{0.0f, -1.0f};
    }
    if (std::abs(squared - 1.0) <= unitSquaredTolerance) {
        return direction;
    }
    const double length = std::sqrt(squared);
    return Point{static_cast<float>(x / length), static_cast<float>(y / length)};
}

ParticleShapeConfig validShape(ParticleShapeConfig shape) {
    // Relies on EllipseEdge being the highest shape number: a shape numbered above it would be
    // reset to 0 here. The direction mode check below depends on its last enumerator in the same
    // way.
    if (shape.type > static_cast<std::uint32_t>(ParticleShapeType::EllipseEdge)) {
        shape.type = 0;
    }
    if (shape.directionMode > static_cast<std::uint32_t>(ParticleDirectionMode::TangentCounterClockwise)) {
        shape.directionMode = 0;
    }
    shape.offset = finitePoint(shape.offset);
    shape.size = Point{nonNegative(shape.size.x), nonNegative(shape.size.y)};
    // Within [0, 1] the ring interpolation in ellipsePoint stays between the inner radius and the
    // rim.
    shape.innerRadius = std::clamp(finiteOr(shape.innerRadius, 0.0f), 0.0f, 1.0f);
    shape.arcStart = finiteOr(shape.arcStart, 0.0f);
    // A broken angle opens the full turn, while a finite negative one closes the arc to 0.
    shape.arcAngle = std::clamp(finiteOr(shape.arcAngle, fullTurn), 0.0f, fullTurn);
    shape.positionJitter = Point{nonNegative(shape.positionJitter.x), nonNegative(shape.positionJitter.y)};
    return shape;
}

// Clamps the count and the times of the used keys, mends their values and
// sorts them by time, keeping the order of equal times.
template <typename Key, typename Mend>
std::uint32_t normalizeKeys(std::array<Key, 4>& keys, std::uint32_t count, Mend mend) {
    // At least one key always counts as used, and the loop below never runs past the four slots.
    count = std::clamp<std::uint32_t>(count, 1, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Times must be finite before the sort, since NaN would break the strict ordering it
        // requires.
        keys[i].time = std::clamp(finiteOr(keys[i].time, 0.0f), 0.0f, 1.0f);
        mend(keys[i]);
    }
    // Only the used keys move; slots past the count keep whatever they held. Times 0.8, 0.2 and
    // 0.2 end up as 0.2, 0.2 and 0.8, with the two equal keys in their original order.
    std::stable_sort(keys.begin(), keys.begin() + count,
                     [](const Key& a, const Key& b) { return a.time < b.time; });
    return count;
}

ParticleValue validValue(ParticleValue value, float valueFallback) {
    // The fallback comes from the caller, since a harmless value differs between curves.
    const auto mend = [valueFallback](ParticleCurveKey& key) { key.value = finiteOr(key.value, valueFallback); };
    value.minimumKeyCount = normalizeKeys(value.minimumKeys, value.minimumKeyCount, mend);
    value.maximumKeyCount = normalizeKeys(value.maximumKeys, value.maximumKeyCount, mend);
    return value;
}

ParticleGradient validGradient(ParticleGradient gradient) {
    const auto mend = [](ParticleGradientKey& key) { key.colour = finiteColour(key.colour); };
    gradient.minimumKeyCount = normalizeKeys(gradient.minimumKeys, gradient.minimumKeyCount, mend);
    gradient.maximumKeyCount = normalizeKeys(gradient.maximumKeys, gradient.maximumKeyCount, mend);
    return gradient;
}

void orderJitter(Point& minimum, Point& maximum) {
    minimum = finitePoint(minimum);
    maximum = finitePoint(maximum);
    // Each axis is ordered by itself: a minimum of (3, 0) and a maximum of (1, 2) become (1, 0)
    // and (3, 2).
    if (minimum.x > maximum.x) {
        std::swap(minimum.x, maximum.x);
    }
    if (minimum.y > maximum.y) {
        std::swap(minimum.y, maximum.y);
    }
}

void validateNoise(ParticleEmitterConfig& config) {
    config.noiseStrength = finitePoint(config.noiseStrength);
    config.noiseScrollSpeed = finiteOr(config.noiseScrollSpeed, 0.0f);
    // Zero and negative frequencies are raised to a tiny positive one, while a non-finite one gets
    // the ordinary value 0.05 instead.
    config.noiseFrequency = std::isfinite(config.noiseFrequency) ? std::max(config.noiseFrequency, 1e-6f) : 0.05f;
    // An octave count of 0 becomes 1, so noise is switched off through its strength or amounts
    // rather than here.
    config.noiseOctaves = std::clamp<std::uint32_t>(config.noiseOctaves, 1, 4);
    config.noisePositionAmount = finitePoint(config.noisePositionAmount);
    config.noiseRotationAmount = finiteOr(config.noiseRotationAmount, 0.0f);
    config.noiseSizeAmount = finiteOr(config.noiseSizeAmount, 0.0f);
}

} // namespace

ParticleEmitterConfig ParticleEmitter::validateConfig(ParticleEmitterConfig config) {
    config.rate = std::isfinite(config.rate) && config.rate > 0.0f ? config.rate : 0.0f;
    config.coneAngle = std::clamp(finiteOr(config.coneAngle, 0.0f), 0.0f, fullTurn);
    config.direction = unitDirection(config.direction);
    // The lifetime's floor lies above zero, so (0, 0) becomes (0.0001, 0.0001); speed and sizes
    // may be exactly 0.
    config.lifetime = flooredRange(config.lifetime, 0.0001f);
    config.speed = flooredRange(config.speed, 0.0f);
    config.startSize = flooredRange(config.startSize, 0.0f);
    config.endSize = flooredRange(config.endSize, 0.0f);
    // Rotation and angular velocity have no floor, because negative values turn the other way.
    config.initialRotation = orderedRange(config.initialRotation);
    config.angularVelocity = orderedRange(config.angularVelocity);
    config.startColourMin = finiteColour(config.startColourMin);
    config.startColourMax = finiteColour(config.startColourMax);
    config.endColourMin = finiteColour(config.endColourMin);
    config.endColourMax = finiteColour(config.endColourMax);
    config.acceleration = finitePoint(config.acceleration);
    config.shape = validShape(config.shape);
    orderJitter(config.velocityJitterMin, config.velocityJitterMax);
    // Broken curve values fall back to 1 for size and noise strength but to 0 for drag.
    config.sizeOverLifetime = validValue(config.sizeOverLifetime, 1.0f);
    config.dragOverLifetime = validValue(config.dragOverLifetime, 0.0f);
    config.noiseStrengthOverLifetime = validValue(config.noiseStrengthOverLifetime, 1.0f);
    config.colourOverLifetime = validGradient(config.colourOverLifetime);
    validateNoise(config);
    return config;
}

} // namespace Vorel

/*
 * Turns the C records of the UI and renderable functions into key frames, sprite and panel frames,
 * polyline points, meshes, input options and particle configurations. Small helpers convert the
 * parts and the exported functions combine them, keeping no state between calls. Bad input is met
 * in three ways: some values are clamped or replaced by a default, some records are refused with
 * an empty optional, and the plain particle numbers pass through unchecked. Results own copies, so
 * the caller's arrays need only live through the call.
 */
#include "native/UiRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

namespace Vorel::UiRecords {

namespace {

// Both axes must be above 0. A NaN fails too, since comparing it gives false.
bool positive(const Point& size) {
    return size.x > 0.0f && size.y > 0.0f;
}

// FastNoiseLite's noise type for each noise code of a key: 0 OpenSimplex2,
// 2 Cellular, 3 Perlin, 4 ValueCubic, 5 Value.
int32_t noiseTypeOf(uint32_t code) {
    constexpr int32_t types[] = {5, 4, 3, 3, 0, 0, 2, 5, 4, 4};
    // A code of 10 or more takes 3 rather than reading past the ten entries; code 6, for example,
    // gives 2.
    return code < std::size(types) ? types[code] : 3;
}

// Sets a flag for each property the frame carries, so that an absent property can be told from one
// that happens to hold the default value. Fields without their flag keep what KeyFrame starts
// with.
KeyFrame toKeyFrame(const TeskUiAnimationFrame& frame) {
    KeyFrame key;
    // Ease codes outside 1 to 12 become 0, so 13 gives 0.
    key.ease = frame.ease >= 1 && frame.ease <= 12 ? frame.ease : 0;
    if (frame.hasScale) {
        key.flags |= KeyFrame::Scale;
        key.scale = toPoint(frame.scale);
    }
    if (frame.hasPosition) {
        key.flags |= KeyFrame::Position;
        key.position = toPoint(frame.position);
    }
    if (frame.hasOrigin) {
        key.flags |= KeyFrame::Origin;
        key.origin = toPoint(frame.origin);
    }
    if (frame.hasRotation) {
        key.flags |= KeyFrame::Rotation;
        key.rotation = Angle::fromDegrees(frame.rotation, 0);
    }
    if (frame.hasColour) {
        key.flags |= KeyFrame::Colour;
        key.colour = toColour(frame.colour);
    }
    if (frame.hasOpacity) {
        key.flags |= KeyFrame::Opacity;
        key.opacity = frame.opacity;
    }
    if (frame.hasCircleStart) {
        key.flags |= KeyFrame::CircleStart;
        key.circleStart = frame.circleStart;
    }
    if (frame.hasShaderParams) {
        // One flag covers both parameters, so a frame sets them together.
        key.flags |= KeyFrame::ShaderParameters;
        key.shaderParameterA = toColour(frame.shaderParam0);
        key.shaderParameterB = toColour(frame.shaderParam1);
    }
    if (frame.hasNoise) {
        key.flags |= KeyFrame::Noise;
        key.noiseType = noiseTypeOf(frame.noiseType);
        key.noiseSeed = frame.noiseSeed;
        key.noiseTimeScale = toPoint(frame.noiseTimeScale);
        key.noiseOctaves = frame.noiseOctaves;
        key.noiseFrequency = frame.noiseFrequency;
        key.noisePositionAmplitude = toPoint(frame.noisePosition);
        key.noiseScaleAmplitude = toPoint(frame.noiseScale);
        key.noiseRotationAmplitude = frame.noiseRotation;
    }
    return key;
}

uint32_t keyCount(uint32_t count) {
    // At least one key and at most the four the arrays hold: 0 becomes 1 and 9 becomes 4.
    return std::clamp<uint32_t>(count, 1, 4);
}

ParticleRange toRange(const TeskUiParticleRange& range) {
    return ParticleRange{range.min, range.max};
}

ParticleValue toValue(const TeskUiParticleValue& value) {
    ParticleValue converted;
    converted.enabled = value.enabled != 0;
    converted.minimumKeyCount = keyCount(value.minimumKeyCount);
    converted.maximumKeyCount = keyCount(value.maximumKeyCount);
    // All four slots are copied whatever the counts are; the counts alone tell how many are in
    // use.
    for (std::size_t i = 0; i < 4; ++i) {
        converted.minimumKeys[i] = ParticleCurveKey{value.minimumKeys[i].time, value.minimumKeys[i].value};
        converted.maximumKeys[i] = ParticleCurveKey{value.maximumKeys[i].time, value.maximumKeys[i].value};
    }
    return converted;
}

ParticleGradient toGradient(const TeskUiParticleGradient& gradient) {
    ParticleGradient converted;
    converted.enabled = gradient.enabled != 0;
    converted.minimumKeyCount = keyCount(gradient.minimumKeyCount);
    converted.maximumKeyCount = keyCount(gradient.maximumKeyCount);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& minimum = gradient.minimumKeys[i];
        const auto& maximum = gradient.maximumKeys[i];
        converted.minimumKeys[i] = ParticleGradientKey{minimum.time, toColour(minimum.colour)};
        converted.maximumKeys[i] = ParticleGradientKey{maximum.time, toColour(maximum.colour)};
    }
    return converted;
}

// Points of the record are taken as given: the emitter validates them.
Point rawPoint(TeskUiPoint point) {
    // Assigned member by member rather than through the two-argument constructor, which would turn
    // a NaN coordinate into (0, 0) and hide it from the emitter.
    Point converted;
    converted.x = point.x;
    converted.y = point.y;
    return converted;
}

SpriteFrame framePart(const TeskUiSpriteFrame& frame) {
    SpriteFrame converted;
    converted.size = toPoint(frame.size);
    converted.origin = toPoint(frame.origin);
    converted.textureRect = toAabb(frame.textureRect);
    // Without a colour of its own the frame gets opaque white.
    converted.colour = frame.hasColour ? toColour(frame.colour) : glm::vec4(1.0f);
    return converted;
}

} // namespace

SpriteFrame toSpriteFrame(const TeskUiSpriteFrame& frame) {
    SpriteFrame converted = framePart(frame);
    // The size is settled first, because the next step may build the rectangle from it. With size
    // (0, 5) and a rectangle of 32 by 16 the size becomes (32, 16): one bad axis replaces both.
    // With size (32, 16) and an empty rectangle, the rectangle becomes (0, 0) to (32, 16).
    if (!positive(converted.size)) {
        converted.size = converted.textureRect.size;
    }
    if (!positive(converted.textureRect.size)) {
        converted.textureRect = AABB(Point(0.0f, 0.0f), converted.size);
    }
    return converted;
}

SpriteFrame toPanelFrame(const TeskUiSpriteFrame& frame) {
    return framePart(frame);
}

// Points past Polyline::maxPoints are dropped without an error. A point without its own width or
// colour leaves that style field at its default. With a count of 0 the pointer is not read, so it
// may be null.
std::vector<Polyline::PointStyle> toPolylinePoints(const TeskUiPolylinePoint* points, std::size_t count) {
    std::vector<Polyline::PointStyle> converted;
    converted.reserve(std::min(count, Polyline::maxPoints));
    for (std::size_t i = 0; i < count && i < Polyline::maxPoints; ++i) {
        const TeskUiPolylinePoint& point = points[i];
        Polyline::PointStyle style;
        style.position = toPoint(point.position);
        style.space = point.space == 1 ? 1 : 0;
        if (point.hasWidth) {
            style.width = point.width;
        }
        if (point.hasColour) {
            style.colour = toColour(point.colour);
        }
        converted.push_back(style);
    }
    return converted;
}

std::optional<vkr::Model> toMesh(const TeskUiMeshVertex* vertices, std::size_t vertexCount,
                                 const uint16_t* indices, std::size_t indexCount) {
    // An index equal to the vertex count is already outside: 4 vertices allow 0 to 3. An empty
    // index list passes.
    const bool indicesInside =
        std::all_of(indices, indices + indexCount, [&](uint16_t index) { return index < vertexCount; });
    if (vertexCount > maxMeshVertices || !indicesInside) {
        return std::nullopt;
    }
    vkr::Model mesh;
    mesh.vertices.reserve(vertexCount);
    for (const TeskUiMeshVertex& vertex : std::span(vertices, vertexCount)) {
        mesh.vertices.push_back(vkr::Vertex{vertex.x, vertex.y, vertex.z, vertex.r, vertex.g, vertex.b,
                                            vertex.a, vertex.u, vertex.v});
    }
    mesh.indices.assign(indices, indices + indexCount);
    return mesh;
}

std::optional<InputOptions> toInputOptions(const TeskUiInputOptions& options) {
    // Infinity would pass the comparison alone, hence the finiteness test. A tolerance may be 0, a
    // delay may not.
    const auto tolerance = [](float value) { return std::isfinite(value) && value >= 0.0f; };
    const auto delay = [](double value) { return std::isfinite(value) && value > 0.0; };
    const char axis = options.dragAxis;
    // One bad field refuses the whole record, so a caller never gets partly converted options.
    if (options.buttons == 0 || !tolerance(options.mouseTolerance) || !tolerance(options.touchTolerance) ||
        !delay(options.longPressMs) || !delay(options.doubleActivateMs) ||
        (axis != 'a' && axis != 'x' && axis != 'y')) {
        return std::nullopt;
    }
    InputOptions converted;
    converted.buttons = options.buttons;
    converted.mouseTolerance = options.mouseTolerance;
    converted.touchTolerance = options.touchTolerance;
    converted.longPressMs = options.longPressMs;
    converted.doubleActivateMs = options.doubleActivateMs;
    converted.dragAxis = axis;
    converted.blockInput = options.blockInput != 0;
    converted.fields = options.fields == 0 ? InputOptions::AllFields : options.fields;
    return converted;
}

ParticleEmitterConfig toParticleConfig(const TeskUiParticleConfig& config) {
    ParticleEmitterConfig converted;
    // The overload for VorelParticleEmitterConfig calls this function and then overwrites the
    // channel.
    converted.channel = ParticleChannel::Overlay;
    converted.rate = config.rate;
    converted.seed = config.seed;
    converted.direction = rawPoint(config.direction);
    converted.coneAngle = config.coneAngle;
    converted.lifetime = toRange(config.lifetime);
    converted.speed = toRange(config.speed);
    converted.startSize = toRange(config.startSize);
    converted.endSize = toRange(config.endSize);
    converted.startColourMin = toColour(config.startColourMin);
    converted.startColourMax = toColour(config.startColourMax);
    converted.endColourMin = toColour(config.endColourMin);
    converted.endColourMax = toColour(config.endColourMax);
    converted.initialRotation = toRange(config.initialRotation);
    converted.angularVelocity = toRange(config.angularVelocity);
    converted.acceleration = rawPoint(config.acceleration);
    converted.shape.type = config.shapeType;
    converted.shape.directionMode = config.directionMode;
    converted.shape.offset = rawPoint(config.shapeOffset);
    converted.shape.size = rawPoint(config.shapeSize);
    converted.shape.positionJitter = rawPoint(config.positionJitter);
    converted.shape.innerRadius = config.innerRadius;
    converted.shape.arcStart = config.arcStart;
    converted.shape.arcAngle = config.arcAngle;
    converted.velocityJitterMin = rawPoint(config.velocityJitterMin);
    converted.velocityJitterMax = rawPoint(config.velocityJitterMax);
    converted.sizeOverLifetime = toValue(config.sizeOverLifetime);
    converted.dragOverLifetime = toValue(config.dragOverLifetime);
    converted.colourOverLifetime = toGradient(config.colourOverLifetime);
    converted.noiseEnabled = config.noiseEnabled != 0;
    converted.noiseSeed = config.noiseSeed;
    converted.noiseOctaves = config.noiseOctaves;
    converted.noiseStrength = rawPoint(config.noiseStrength);
    converted.noisePositionAmount = rawPoint(config.noisePositionAmount);
    converted.noiseFrequency = config.noiseFrequency;
    converted.noiseScrollSpeed = config.noiseScrollSpeed;
    converted.noiseRotationAmount = config.noiseRotationAmount;
    converted.noiseSizeAmount = config.noiseSizeAmount;
    converted.noiseStrengthOverLifetime = toValue(config.noiseStrengthOverLifetime);
    return converted;
}

std::optional<Animation> toAnimation(const TeskUiAnimationFrame* frames, std::size_t count) {
    Animation animation;
    std::vector<AnimationKeys::Entry> keys;
    for (const TeskUiAnimationFrame& frame : std::span(frames, count)) {
        // Such a time would break the ordering of the keys.
        if (!std::isfinite(frame.time)) {
            continue;
        }
        keys.emplace_back(frame.time, toKeyFrame(frame));
        // One looping key makes the whole animation loop, but a key skipped above has no say in
        // it.
        animation.looping = animation.looping || frame.looping != 0;
    }
    // Being given no keys is not a failure, but losing all of them is: a count of 0 yields an
    // animation without keys, while a single key with a NaN time yields none.
    if (count > 0 && keys.empty()) {
        return std::nullopt;
    }
    animation.define(AnimationKeys(std::move(keys)));
    return animation;
}

// The record is the UI record with the channel before the emission fields
// and no running word after them: moved back into that layout, it converts
// the same way.
ParticleEmitterConfig toParticleConfig(const VorelParticleEmitterConfig& config) {
    // The byte copies below need the two records to keep matching fields in matching order, so a
    // field changed in one must be changed in the other. This check notices only a difference in
    // total size.
    static_assert(sizeof(VorelParticleEmitterConfig) == sizeof(TeskUiParticleConfig));
    constexpr size_t channelBytes = sizeof(config.channel);
    constexpr size_t emissionBytes = offsetof(TeskUiParticleConfig, running);
    constexpr size_t restStart = offsetof(TeskUiParticleConfig, shapeType);
    const auto* from = reinterpret_cast<const unsigned char*>(&config);
    TeskUiParticleConfig shared{};
    auto* to = reinterpret_cast<unsigned char*>(&shared);
    // The source starts after its channel and the target at 0, which moves the emission fields
    // down by channelBytes. The running word between the two copies stays 0 from the
    // initialisation of shared.
    std::memcpy(to, from + channelBytes, emissionBytes);
    // From shapeType on the offsets are taken as equal in both records, so the rest is copied in
    // place.
    std::memcpy(to + restStart, from + restStart, sizeof(shared) - restStart);
    ParticleEmitterConfig converted = toParticleConfig(shared);
    // Replaces the Overlay set by the shared conversion; a channel other than 1 means World.
    converted.channel = config.channel == 1 ? ParticleChannel::Overlay : ParticleChannel::World;
    return converted;
}

} // namespace Vorel::UiRecords

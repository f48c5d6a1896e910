#include "native/UiRecords.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>

namespace Vorel::UiRecords {

namespace {

bool positive(const Point& size) {
    return size.x > 0.0f && size.y > 0.0f;
}

// FastNoiseLite's noise type for each noise code of a key: 0 OpenSimplex2,
// 2 Cellular, 3 Perlin, 4 ValueCubic, 5 Value.
int32_t noiseTypeOf(uint32_t code) {
    constexpr int32_t types[] = {5, 4, 3, 3, 0, 0, 2, 5, 4, 4};
    return code < std::size(types) ? types[code] : 3;
}

KeyFrame toKeyFrame(const TeskUiAnimationFrame& frame) {
    KeyFrame key;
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

SpriteFrame framePart(const TeskUiSpriteFrame& frame) {
    SpriteFrame converted;
    converted.size = toPoint(frame.size);
    converted.origin = toPoint(frame.origin);
    converted.textureRect = toAabb(frame.textureRect);
    converted.colour = frame.hasColour ? toColour(frame.colour) : glm::vec4(1.0f);
    return converted;
}

} // namespace

SpriteFrame toSpriteFrame(const TeskUiSpriteFrame& frame) {
    SpriteFrame converted = framePart(frame);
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
    const auto tolerance = [](float value) { return std::isfinite(value) && value >= 0.0f; };
    const auto delay = [](double value) { return std::isfinite(value) && value > 0.0; };
    const char axis = options.dragAxis;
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

std::optional<Animation> toAnimation(const TeskUiAnimationFrame* frames, std::size_t count) {
    Animation animation;
    for (const TeskUiAnimationFrame& frame : std::span(frames, count)) {
        // Such a time would break the ordering of the key maps.
        if (!std::isfinite(frame.time)) {
            continue;
        }
        animation.definition.insert_or_assign(frame.time, toKeyFrame(frame));
        animation.looping = animation.looping || frame.looping != 0;
    }
    if (count > 0 && animation.definition.empty()) {
        return std::nullopt;
    }
    animation.finaliseDefinition();
    return animation;
}

} // namespace Vorel::UiRecords

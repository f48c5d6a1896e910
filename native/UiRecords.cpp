#include "native/UiRecords.h"

#include <algorithm>
#include <span>

namespace Vorel::UiRecords {

namespace {

bool positive(const Point& size) {
    return size.x > 0.0f && size.y > 0.0f;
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

} // namespace Vorel::UiRecords

#pragma once

#include "app/AABB.h"
#include "app/Point.h"
#include "native/tesk_ui.h"
#include "native/vorel_renderable.h"
#include "renderer/Model.h"
#include "scene/Animation.h"
#include "renderer/ParticleEmitterConfig.h"
#include "scene/Polyline.h"
#include "scene/SpriteFrame.h"
#include "ui/InputOptions.h"

#include <glm/vec4.hpp>

#include <cstddef>
#include <optional>
#include <vector>

// Conversions between the C records of the UI and renderable functions and
// the types of the tree and its renderables.
namespace Vorel::UiRecords {

// A NaN coordinate makes the point (0, 0).
inline Point toPoint(TeskUiPoint point) {
    return Point(point.x, point.y);
}

inline TeskUiPoint toRecord(const Point& point) {
    return TeskUiPoint{point.x, point.y};
}

// The box spanned by the record's min and max, in either order.
inline AABB toAabb(const TeskUiAabb& box) {
    return AABB(toPoint(box.min), toPoint(box.max));
}

inline TeskUiAabb toRecord(const AABB& box) {
    return TeskUiAabb{toRecord(box.min), toRecord(box.max), toRecord(box.centre), toRecord(box.size)};
}

inline glm::vec4 toColour(TeskUiVec4 colour) {
    return glm::vec4(colour.x, colour.y, colour.z, colour.w);
}

// A sprite's frame: a size not above 0 on an axis takes the texture
// rectangle's, and an empty texture rectangle spans (0, 0) to the size.
SpriteFrame toSpriteFrame(const TeskUiSpriteFrame& frame);
// A panel's frame: the size as given.
SpriteFrame toPanelFrame(const TeskUiSpriteFrame& frame);

std::vector<Polyline::PointStyle> toPolylinePoints(const TeskUiPolylinePoint* points, std::size_t count);

// At most this many vertices: indices are 16 bits wide.
inline constexpr std::size_t maxMeshVertices = 65536;

// A mesh of copies of the vertices and indices; none when there are more
// vertices than indices can reach or an index is not below the vertex count,
// which would make the GPU read past the mesh.
std::optional<vkr::Model> toMesh(const TeskUiMeshVertex* vertices, std::size_t vertexCount,
                                 const uint16_t* indices, std::size_t indexCount);

// An animation of the keys, in time order (a later key of the same time
// wins); keys whose time is no finite number are dropped. None when keys
// were given and not one has a finite time.
std::optional<Animation> toAnimation(const TeskUiAnimationFrame* frames, std::size_t count);

// The options, or none when they are not valid: no button, a tolerance that
// is negative or no finite number, a delay not above 0 or no finite number,
// or a drag axis other than 'a', 'x' and 'y'. Fields 0 means all.
std::optional<InputOptions> toInputOptions(const TeskUiInputOptions& options);

// The record's configuration on the overlay channel; key counts are made
// 1 to 4. The running flag is not part of it.
ParticleEmitterConfig toParticleConfig(const TeskUiParticleConfig& config);
// The same for the handle-addressed record, on the channel it names.
ParticleEmitterConfig toParticleConfig(const VorelParticleEmitterConfig& config);

} // namespace Vorel::UiRecords

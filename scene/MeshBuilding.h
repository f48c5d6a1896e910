#pragma once

#include "app/AABB.h"
#include "renderer/Model.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <string_view>

namespace Vorel {

// Sixteen-bit indices address this many vertices at most.
inline constexpr std::size_t maxMeshVertices = 65536;

// True when a mesh of that many vertices can be drawn; otherwise logs one
// warning naming what was refused.
bool meshFitsIndexRange(std::size_t vertexCount, std::string_view what);

void setVertexColour(vkr::Vertex& vertex, const glm::vec4& colour);

// Empties both arrays (keeping their storage for the next build) and marks
// vertices and indices changed.
void emptyMesh(vkr::Model& mesh);

// Writes the colour into the first `count` vertices (all by default) and
// marks the vertex data changed; an empty mesh stays untouched.
void paintVertices(vkr::Model& mesh, const glm::vec4& colour,
                   std::size_t count = static_cast<std::size_t>(-1));

// Removes the triangles two of whose corners share a position, and then the
// vertices no triangle uses, keeping the order of what remains. Such triangles
// cover no pixel whatever the transform, but the GPU still runs its vertex and
// primitive stages for each of them.
void dropCollapsedTriangles(vkr::Model& mesh);

// How the two triangles of a quad (top-left, top-right, bottom-right,
// bottom-left) share their diagonal.
enum class QuadSplit {
    // 0, 1, 2, 2, 3, 0
    TopLeftToBottomRight,
    // 0, 1, 3, 3, 1, 2
    TopRightToBottomLeft,
};

// Appends the two triangles of a quad whose four vertices start at `base`.
void appendQuadIndices(vkr::Model& mesh, std::size_t base, QuadSplit split);

// Writes the positions and texture coordinates of an axis-aligned quad into
// four vertices: top-left, top-right, bottom-right, bottom-left.
void writeQuad(vkr::Vertex* first, const glm::vec2& low, const glm::vec2& high,
               const glm::vec2& uvLow, const glm::vec2& uvHigh);

// Float equality of every component; NaN never equals.
bool sameColour(const glm::vec4& a, const glm::vec4& b);
bool sameCorners(const AABB& a, const AABB& b);
// The box rebuilt from its corners: ordered min and max and derived fields.
AABB normalisedBox(const AABB& box);
// Both coordinates are finite numbers.
bool isFinitePoint(const Point& point);
// Every field of the box is a finite number; shapes in a box that is not
// build no geometry.
bool isFiniteBox(const AABB& box);

glm::vec4 withOpacity(glm::vec4 colour, float opacity);

} // namespace Vorel

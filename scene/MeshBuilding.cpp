/*
 * Helpers that fill, recolour and clean up meshes, and compare or check the colours and boxes they
 * are built from. Indices are 16 bits wide, so a vertex count is tested with meshFitsIndexRange
 * before indices are made from it. A quad takes two matching steps: writeQuad places four corners
 * in a fixed order, and appendQuadIndices relies on that order. Where vertices or indices are
 * edited in place, the order of the steps matters.
 */
#include "scene/MeshBuilding.h"

#include "app/Logger.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Vorel {

bool meshFitsIndexRange(std::size_t vertexCount, std::string_view what) {
    if (vertexCount <= maxMeshVertices) {
        return true;
    }
    Logger::warn(std::string(what) + " needs " + std::to_string(vertexCount) +
                 " vertices, more than one mesh can address (" +
                 std::to_string(maxMeshVertices) + "); it is not drawn");
    return false;
}

void paintVertices(vkr::Model& mesh, const glm::vec4& colour, std::size_t count) {
    if (mesh.vertices.empty()) {
        return;
    }
    const std::size_t end = std::min(count, mesh.vertices.size());
    for (std::size_t i = 0; i < end; ++i) {
        setVertexColour(mesh.vertices[i], colour);
    }
    // Colours live in the vertices, so the index cache stays valid.
    mesh.cacheInvalid = true;
}

void emptyMesh(vkr::Model& mesh) {
    mesh.vertices.clear();
    mesh.indices.clear();
    mesh.cacheInvalid = true;
    mesh.indexCacheInvalid = true;
}

void setVertexColour(vkr::Vertex& vertex, const glm::vec4& colour) {
    vertex.r = colour.r;
    vertex.g = colour.g;
    vertex.b = colour.b;
    vertex.a = colour.a;
}

namespace {

bool samePosition(const vkr::Vertex& a, const vkr::Vertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Compares positions, not indices, so separate vertices lying on the same point also collapse a
// triangle. `first` is the place of the triangle's first index.
bool collapsed(const vkr::Model& mesh, std::size_t first) {
    const vkr::Vertex& a = mesh.vertices[mesh.indices[first]];
    const vkr::Vertex& b = mesh.vertices[mesh.indices[first + 1]];
    const vkr::Vertex& c = mesh.vertices[mesh.indices[first + 2]];
    return samePosition(a, b) || samePosition(b, c) || samePosition(c, a);
}

void dropUnusedVertices(vkr::Model& mesh) {
    // Indices have 16 bits, so no real position can equal this marker.
    constexpr std::uint32_t unused = static_cast<std::uint32_t>(-1);
    std::vector<std::uint32_t> moved(mesh.vertices.size(), unused);
    for (const std::uint16_t index : mesh.indices) {
        // Zero merely means used here; the new position is filled in by the next loop.
        moved[index] = 0;
    }
    std::uint32_t kept = 0;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        if (moved[i] != unused) {
            // Compacting in place works because kept never passes i, so no vertex is overwritten
            // before it is read. If 0, 2 and 4 of five vertices are used, they move to 0, 1 and 2.
            mesh.vertices[kept] = mesh.vertices[i];
            moved[i] = kept++;
        }
    }
    mesh.vertices.resize(kept);
    for (std::uint16_t& index : mesh.indices) {
        index = static_cast<std::uint16_t>(moved[index]);
    }
}

} // namespace

void dropCollapsedTriangles(vkr::Model& mesh) {
    std::size_t kept = 0;
    // An incomplete triple at the end is not visited, and the resize below cuts it off.
    for (std::size_t first = 0; first + 2 < mesh.indices.size(); first += 3) {
        if (!collapsed(mesh, first)) {
            std::copy_n(mesh.indices.begin() + static_cast<std::ptrdiff_t>(first), 3,
                        mesh.indices.begin() + static_cast<std::ptrdiff_t>(kept));
            kept += 3;
        }
    }
    if (kept == mesh.indices.size()) {
        return;
    }
    // The indices must be shortened first, since the vertices to keep are those they still name.
    mesh.indices.resize(kept);
    dropUnusedVertices(mesh);
}

void appendQuadIndices(vkr::Model& mesh, std::size_t base, QuadSplit split) {
    const auto index = [base](std::size_t offset) {
        // The narrowing requires base + 3 to fit in 16 bits; a larger value would wrap to an
        // unrelated vertex.
        return static_cast<std::uint16_t>(base + offset);
    };
    // The choice is the shared diagonal: with base 4 the first split gives 4, 5, 6 and 6, 7, 4,
    // the other 4, 5, 7 and 7, 5, 6.
    if (split == QuadSplit::TopLeftToBottomRight) {
        mesh.indices.insert(mesh.indices.end(),
                            {index(0), index(1), index(2), index(2), index(3), index(0)});
    } else {
        mesh.indices.insert(mesh.indices.end(),
                            {index(0), index(1), index(3), index(3), index(1), index(2)});
    }
}

void writeQuad(vkr::Vertex* first, const glm::vec2& low, const glm::vec2& high,
               const glm::vec2& uvLow, const glm::vec2& uvHigh) {
    // `first` must have room for four vertices, whose colours are left untouched.
    const glm::vec2 corners[4] = {low, {high.x, low.y}, high, {low.x, high.y}};
    const glm::vec2 uvs[4] = {uvLow, {uvHigh.x, uvLow.y}, uvHigh, {uvLow.x, uvHigh.y}};
    for (int i = 0; i < 4; ++i) {
        first[i].x = corners[i].x;
        first[i].y = corners[i].y;
        first[i].z = 0.0f;
        first[i].u = uvs[i].x;
        first[i].v = uvs[i].y;
    }
}

bool sameColour(const glm::vec4& a, const glm::vec4& b) {
    // Exact comparison: a colour with a NaN component differs even from itself.
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool sameCorners(const AABB& a, const AABB& b) {
    return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

AABB normalisedBox(const AABB& box) {
    return AABB(box.min, box.max);
}

bool isFinitePoint(const Point& point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

bool isFiniteBox(const AABB& box) {
    // The derived fields need their own check, as finite corners can overflow: -3e38 and 3e38 are
    // finite floats, but their difference is not.
    return isFinitePoint(box.min) && isFinitePoint(box.max) && isFinitePoint(box.halfSize) &&
           isFinitePoint(box.size) && isFinitePoint(box.centre);
}

glm::vec4 withOpacity(glm::vec4 colour, float opacity) {
    colour.a *= opacity;
    return colour;
}

} // namespace Vorel

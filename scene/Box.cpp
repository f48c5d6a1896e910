/*
 * Builds the triangle mesh of a rounded rectangle, either filled or as a border. prepare()
 * rebuilds only when the shape was marked as changed; build() then limits the radii and
 * resolutions, writes the corner centres and the outer arcs, and leaves the rest to the filled or
 * the ring variant. Both variants compute vertex indices instead of looking them up, so the order
 * is fixed: four centres, four outer arcs, then the inner arcs for a ring.
 */
#include "scene/Box.h"

#include "scene/MeshBuilding.h"

#include <algorithm>
#include <cmath>

namespace Vorel {

namespace {

constexpr float halfPi = 1.5707964f;
// Start angle of each corner's arc: top-left, top-right, bottom-right, bottom-left.
constexpr std::array<float, 4> arcStarts{3.1415927f, -halfPi, 0.0f, halfPi};

void appendVertex(vkr::Model& mesh, float x, float y) {
    mesh.vertices.push_back(vkr::Vertex{x, y, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
}

// The n + 1 points of a quarter arc, clockwise on screen from the corner's start angle.
void appendArc(vkr::Model& mesh, const Point& centre, float radius, int segments, float start) {
    // At least 1, so that a corner of zero segments yields its one start point instead of dividing
    // 0 by 0.
    const float steps = static_cast<float>(std::max(segments, 1));
    for (int j = 0; j <= segments; ++j) {
        const float angle = static_cast<float>(j) / steps * halfPi + start;
        appendVertex(mesh, centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
    }
}

void appendTriangle(vkr::Model& mesh, std::size_t a, std::size_t b, std::size_t c) {
    // Sixteen bits are enough: at the maximum resolution a ring has 4 + 2 * 4 * 4097 = 32780
    // vertices.
    mesh.indices.insert(mesh.indices.end(), {static_cast<std::uint16_t>(a),
                                             static_cast<std::uint16_t>(b),
                                             static_cast<std::uint16_t>(c)});
}

// First vertex of each corner's arc when the arcs start at `first`.
std::array<std::size_t, 4> arcOffsets(std::size_t first, const std::array<int, 4>& segments) {
    std::array<std::size_t, 4> offsets{};
    for (std::size_t k = 0; k < 4; ++k) {
        // An arc of n segments has n + 1 points. Starting at 4 with two segments per corner, the
        // offsets are 4, 7, 10 and 13.
        offsets[k] = first;
        first += static_cast<std::size_t>(segments[k]) + 1;
    }
    return offsets;
}

} // namespace

Box::Box(const AABB& rect, const std::array<float, 4>& radii, const std::array<int, 4>& resolutions,
         const glm::vec4& colour)
    : FlatShape(Type::Box, rect, colour, 0)
    , radii_(radii)
    , resolutions_(resolutions) {
    // Comes last, since build() reads radii_ and resolutions_. Named with its class because a
    // constructor does not dispatch to an override in a derived class.
    Box::prepare();
}

Box::Box(const AABB& rect, const float& radius, const int& resolution, const glm::vec4& colour)
    : Box(rect, {radius, radius, radius, radius}, {resolution, resolution, resolution, resolution},
          colour) {}

void Box::appendOutline(vkr::Model& mesh, const std::array<Point, 4>& centres,
                        const std::array<float, 4>& radii,
                        const std::array<int, 4>& segments) {
    for (std::size_t k = 0; k < 4; ++k) {
        appendArc(mesh, centres[k], radii[k], segments[k], arcStarts[k]);
    }
}

void Box::appendFilledIndices(vkr::Model& mesh, const std::array<int, 4>& segments) {
    // Vertices 0 to 3 are the corner centres, so the outer arcs start at 4.
    const std::array<std::size_t, 4> outer = arcOffsets(4, segments);
    // Two triangles fill the rectangle between the four centres; the fans and edge strips below
    // surround it.
    appendTriangle(mesh, 0, 1, 2);
    appendTriangle(mesh, 2, 3, 0);
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t j = 0; j < static_cast<std::size_t>(segments[k]); ++j) {
            // A fan around the corner's centre, one triangle for each segment.
            appendTriangle(mesh, k, outer[k] + j, outer[k] + j + 1);
        }
    }
    for (std::size_t i = 1; i <= 4; ++i) {
        const std::size_t p = i - 1;
        // Wraps around, so that the last strip joins the bottom-left corner to the top-left one.
        // Each strip spans from the end of one arc to the start of the next and back to the two
        // centres.
        const std::size_t q = i % 4;
        const std::size_t arcEnd = outer[p] + static_cast<std::size_t>(segments[p]);
        appendTriangle(mesh, arcEnd, outer[q], p);
        appendTriangle(mesh, p, outer[q], q);
    }
}

void Box::appendRing(vkr::Model& mesh, const std::array<Point, 4>& centres,
                     const std::array<float, 4>& radii, const std::array<int, 4>& segments) const {
    const AABB& rect = getRect();
    const float width = rect.size.x;
    const float height = rect.size.y;
    // Limited to half of each side, so that the inner corners meet in the middle at most and do
    // not cross.
    const float inset = std::min({getInset(), width / 2.0f, height / 2.0f});
    const std::array<Point, 4> innerCorners{
        Point(rect.min.x + inset, rect.min.y + inset), Point(rect.max.x - inset, rect.min.y + inset),
        Point(rect.max.x - inset, rect.max.y - inset), Point(rect.min.x + inset, rect.max.y - inset)};
    const std::array<std::size_t, 4> outer = arcOffsets(4, segments);
    // Must be taken before any inner point is appended, as the current vertex count is where the
    // inner arcs begin.
    const std::array<std::size_t, 4> inner = arcOffsets(mesh.vertices.size(), segments);
    for (std::size_t k = 0; k < 4; ++k) {
        // Shares the outer arc's centre, which keeps the border evenly wide: radius 10 with inset
        // 4 leaves 6. With radius 3 nothing is left and the inner corner is square.
        const float innerRadius =
            std::min({std::max(radii[k] - inset, 0.0f), std::max(width / 2.0f - inset, 0.0f),
                      std::max(height / 2.0f - inset, 0.0f)});
        if (innerRadius > 0.0f) {
            appendArc(mesh, centres[k], innerRadius, segments[k], arcStarts[k]);
        } else {
            // The corner point is repeated once per arc point, so that inner and outer arcs keep
            // equal counts and can be paired by index.
            for (int j = 0; j <= segments[k]; ++j) {
                appendVertex(mesh, innerCorners[k].x, innerCorners[k].y);
            }
        }
    }
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t j = 0; j < static_cast<std::size_t>(segments[k]); ++j) {
            const std::size_t o = outer[k] + j;
            const std::size_t m = inner[k] + j;
            // Two triangles make the quad between one outer segment and the inner segment of the
            // same number.
            appendTriangle(mesh, o, o + 1, m + 1);
            appendTriangle(mesh, o, m + 1, m);
        }
    }
    for (std::size_t i = 1; i <= 4; ++i) {
        const std::size_t p = i - 1;
        const std::size_t q = i % 4;
        const std::size_t outerEnd = outer[p] + static_cast<std::size_t>(segments[p]);
        const std::size_t innerEnd = inner[p] + static_cast<std::size_t>(segments[p]);
        // Closes the straight side between two corners with a quad from the end of this corner's
        // arcs to the start of the next one's.
        appendTriangle(mesh, outerEnd, outer[q], inner[q]);
        appendTriangle(mesh, outerEnd, inner[q], innerEnd);
    }
}

void Box::prepare() {
    // Apart from the building, so that an unchanged box, every frame, costs a test.
    if (rebuildNeeded()) {
        // Cleared ahead of build(), which may return early: a box that is not finite is then not
        // tried again until it is marked once more.
        clearRebuildNeeded();
        build();
    }
}

void Box::build() {
    vkr::Model& mesh = *getModel();
    emptyMesh(mesh);
    const AABB& rect = getRect();
    if (!isFiniteBox(rect)) {
        return;
    }
    const float halfWidth = rect.size.x / 2.0f;
    const float halfHeight = rect.size.y / 2.0f;
    std::array<float, 4> radii{};
    std::array<int, 4> segments{};
    for (std::size_t k = 0; k < 4; ++k) {
        // A radius that is no number at all gives a square corner.
        const float radius = std::isfinite(radii_[k]) ? radii_[k] : 0.0f;
        // A corner takes at most half of the shorter side: in a 100 by 40 box a radius of 30
        // becomes 20.
        radii[k] = std::min({radius, halfWidth, halfHeight});
        segments[k] = std::clamp(resolutions_[k], 0, maxCornerResolution);
    }
    const std::array<Point, 4> centres{Point(rect.min.x + radii[0], rect.min.y + radii[0]),
                                       Point(rect.max.x - radii[1], rect.min.y + radii[1]),
                                       Point(rect.max.x - radii[2], rect.max.y - radii[2]),
                                       Point(rect.min.x + radii[3], rect.max.y - radii[3])};
    // The centres have to be the first vertices, because the index code addresses them as 0 to 3.
    for (const Point& centre : centres) {
        appendVertex(mesh, centre.x, centre.y);
    }
    appendOutline(mesh, centres, radii, segments);
    if (getInset() > 0.0f) {
        appendRing(mesh, centres, radii, segments);
    } else {
        appendFilledIndices(mesh, segments);
    }
    // Runs once all triangles exist. Zero radii and repeated inner corners put several vertices on
    // the same spot, which gives triangles without area.
    dropCollapsedTriangles(mesh);
    paintVertices(mesh, vertexColour());
    writeTextureCoordinates(mesh, 0.0f);
}

} // namespace Vorel

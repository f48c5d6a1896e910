/*
 * Checks the mesh a Box builds, filled or as a ring, and how its colour reaches a draw. The
 * rectangle, radius, resolution and inset decide the vertices and triangles, which the tests count
 * and compare with points worked out by hand. After a setter the mesh is stale until prepare() or
 * render() brings it up to date. Colour and opacity normally travel as the tint of the draw and
 * leave the mesh alone; only a shader of the box's own gets them painted into the vertices.
 */
#include "FakeDrawTarget.h"
#include "FiniteMesh.h"
#include "scene/Box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace Vorel {
namespace {

const AABB wide(Point(0, 0), Point(100, 50));
const glm::vec4 red(1, 0, 0, 0.5f);

// Clockwise on screen with y down: a positive cross product.
bool allClockwise(const vkr::Model& mesh) {
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const vkr::Vertex& a = mesh.vertices[mesh.indices[i]];
        const vkr::Vertex& b = mesh.vertices[mesh.indices[i + 1]];
        const vkr::Vertex& c = mesh.vertices[mesh.indices[i + 2]];
        // Takes twice the signed area of the triangle; the small tolerance lets through flat ones
        // that rounding tips just below zero.
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < -1e-3f) {
            return false;
        }
    }
    return true;
}

TEST(BoxTest, MeshSizesFollowTheFormulas) {
    struct Row {
        float inset;
        std::array<int, 4> resolutions;
        std::size_t vertices;
        std::size_t indices;
    };
    // An arc of resolution n has n + 1 points. A filled box has four centres besides, so 4 + 4 * 5
    // = 24 vertices, and 16 arc triangles plus 10 for the middle and sides make 78 indices. A ring
    // has the arcs twice, 4 + 2 * 20 = 44. Negative resolutions count as 0, and 1 << 30 is cut to
    // 4096: 4 + 4097 + 3 = 4104 vertices.
    const Row rows[] = {
        {0, {4, 4, 4, 4}, 24, 78},   {5, {4, 4, 4, 4}, 44, 120}, {0, {0, 0, 0, 0}, 8, 30},
        {0, {-3, 0, 2, 0}, 10, 36},  {2, {0, 0, 0, 0}, 12, 24},  {0, {1 << 30, 0, 0, 0}, 4104, 12318},
    };
    for (const Row& row : rows) {
        Box box(wide, {10, 10, 10, 10}, row.resolutions, red);
        box.setInset(row.inset);
        box.prepare();
        const vkr::Model& mesh = *box.getModel();
        EXPECT_EQ(mesh.vertices.size(), row.vertices) << "inset " << row.inset;
        EXPECT_EQ(mesh.indices.size(), row.indices) << "inset " << row.inset;
        EXPECT_TRUE(allClockwise(mesh)) << "inset " << row.inset;
    }
}

bool samePlace(const vkr::Vertex& a, const vkr::Vertex& b) {
    return a.x == b.x && a.y == b.y;
}

// Square corners, corners that meet and bands without arcs leave out the
// triangles whose points coincide, and the vertices only they used.
TEST(BoxTest, NoTriangleHasTwoPointsInOnePlace) {
    struct Row {
        const char* name;
        float radius;
        int resolution;
        float inset;
        std::size_t vertices;
        std::size_t indices;
    };
    // In the pill the radius is half the height, so the corner centres meet in pairs: the middle
    // and the two short sides vanish, and 16 arc triangles plus 4 for the long sides leave 60
    // indices. With radius 0 the resolution no longer matters, as the first two rows show.
    const Row rows[] = {
        {"square", 0, 1, 0, 4, 6},
        {"square, fine arcs", 0, 8, 0, 4, 6},
        {"pill", 25, 4, 0, 24, 60},
        {"square band", 0, 1, 5, 16, 24},
        {"rounded", 10, 4, 0, 24, 78},
    };
    for (const Row& row : rows) {
        Box box(wide, row.radius, row.resolution, red);
        box.setInset(row.inset);
        box.prepare();
        const vkr::Model& mesh = *box.getModel();
        EXPECT_EQ(mesh.vertices.size(), row.vertices) << row.name;
        EXPECT_EQ(mesh.indices.size(), row.indices) << row.name;
        // Marks the vertices that some triangle refers to; one left unmarked would be stored and
        // copied for nothing.
        std::vector<bool> used(mesh.vertices.size());
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const vkr::Vertex& a = mesh.vertices[mesh.indices[i]];
            const vkr::Vertex& b = mesh.vertices[mesh.indices[i + 1]];
            const vkr::Vertex& c = mesh.vertices[mesh.indices[i + 2]];
            EXPECT_FALSE(samePlace(a, b) || samePlace(b, c) || samePlace(c, a)) << row.name;
            for (std::size_t k = 0; k < 3; ++k)
                used[mesh.indices[i + k]] = true;
        }
        EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << row.name;
        EXPECT_TRUE(allClockwise(mesh)) << row.name;
    }
    Box square(AABB(Point(3, 4), Point(13, 24)), 0.0f, 1, red);
    const vkr::Model& mesh = *square.getModel();
    ASSERT_EQ(mesh.vertices.size(), 4u);
    // The corners run clockwise from the top left, so the second and third are the right-hand
    // ones, where u is 1. They are compared exactly, as no arc is computed for a square corner.
    const Point corners[] = {Point(3, 4), Point(13, 4), Point(13, 24), Point(3, 24)};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(mesh.vertices[k].x, corners[k].x);
        EXPECT_EQ(mesh.vertices[k].y, corners[k].y);
        EXPECT_EQ(mesh.vertices[k].u, static_cast<float>(k == 1 || k == 2));
    }
    EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0}));
}

TEST(BoxTest, FilledBoxPlacesCentresArcsAndTextureCoordinates) {
    Box box(wide, 10.0f, 4, red);
    const vkr::Model& mesh = *box.getModel();
    // Vertices 0 to 3 are the corner centres, and the first arc follows as 4 to 8, from the left
    // edge to the top edge. Texture coordinates are the place within the box: 10 / 100 = 0.1
    // across and 10 / 50 = 0.2 down.
    EXPECT_FLOAT_EQ(mesh.vertices[0].x, 10.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[0].y, 10.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[0].u, 0.1f);
    EXPECT_FLOAT_EQ(mesh.vertices[0].v, 0.2f);
    EXPECT_NEAR(mesh.vertices[4].x, 0.0f, 1e-4f);
    EXPECT_NEAR(mesh.vertices[4].y, 10.0f, 1e-4f);
    EXPECT_NEAR(mesh.vertices[8].x, 10.0f, 1e-4f);
    EXPECT_NEAR(mesh.vertices[8].y, 0.0f, 1e-4f);
    EXPECT_EQ(mesh.vertices[5].a, 0.5f);
}

TEST(BoxTest, RingInnerOutlineShrinksAndCollapses) {
    Box ring(wide, 10.0f, 4, red);
    ring.setInset(5);
    ring.prepare();
    // The inner outline starts at 24, after 4 centres and 20 outer points. Inset 5 leaves an inner
    // radius of 10 - 5 = 5, so its first point is at x 5, y 10.
    EXPECT_NEAR(ring.getModel()->vertices[24].x, 5.0f, 1e-4f);
    EXPECT_NEAR(ring.getModel()->vertices[24].y, 10.0f, 1e-4f);

    // The inner outline comes last, one arc of five points per corner.
    const std::vector<vkr::Vertex>& vertices = ring.getModel()->vertices;
    // An inset above the radius leaves an inner radius of 0, so the five points of the first
    // corner all fall on (15, 15). The reference to the vertices is read again after each rebuild,
    // so prepare() must refill the same model and not replace it.
    ring.setInset(15);
    ring.prepare();
    ASSERT_GE(vertices.size(), 20u);
    for (std::size_t i = vertices.size() - 20; i < vertices.size() - 15; ++i) {
        EXPECT_FLOAT_EQ(vertices[i].x, 15.0f);
        EXPECT_FLOAT_EQ(vertices[i].y, 15.0f);
    }
    // More than half the height of 50, so the inner outline collapses onto the middle line at y 25
    // and does not turn inside out.
    ring.setInset(40);
    ring.prepare();
    ASSERT_GE(vertices.size(), 20u);
    for (std::size_t i = vertices.size() - 20; i < vertices.size(); ++i) {
        EXPECT_FLOAT_EQ(vertices[i].y, 25.0f);
    }
}

TEST(BoxTest, RadiiAreLimitedToHalfTheShorterSide) {
    // The radius of 40 is cut to 25, half the height, which puts the first centre at (25, 25).
    Box pill(wide, 40.0f, 8, red);
    const vkr::Model& mesh = *pill.getModel();
    EXPECT_FLOAT_EQ(mesh.vertices[0].x, 25.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[0].y, 25.0f);
    EXPECT_NEAR(mesh.vertices[4].x, 0.0f, 1e-4f);
}

// Radii that are no number give square corners; a box that is no number
// draws nothing. Neither may hand the GPU a NaN or an infinity.
TEST(BoxTest, NonFiniteRadiiAndRectanglesNeverReachTheMesh) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    AABB nanCorner = wide;
    nanCorner.max.x = nan;
    // Derived fields are stored as given once a corner changes.
    AABB nanCentre(Point(1, 0), Point(100, 50));
    nanCentre.centre.y = nan;
    struct Row {
        const char* name;
        AABB rect;
        float radius;
        float inset;
        std::size_t vertices;
    };
    // A bad radius acts as 0 and gives the counts of a square box or band, 4 or 16, whatever the
    // resolution. In the row wider than a float both corners are finite, but the width of 6e38
    // overflows to infinity, so checking the corners alone would not do.
    const Row rows[] = {
        {"NaN radius", wide, nan, 0, 4},
        {"infinite radius", wide, inf, 0, 4},
        {"negative infinite radius", wide, -inf, 0, 4},
        {"NaN radius, ring", wide, nan, 5, 16},
        {"infinite rectangle", AABB(Point(0, 0), Point(inf, 50)), 10, 0, 0},
        {"infinite ring", AABB(Point(-inf, 0), Point(100, 50)), 10, 5, 0},
        {"rectangle wider than a float", AABB(Point(-3e38f, 0), Point(3e38f, 50)), 10, 0, 0},
        {"NaN corner", nanCorner, 10, 0, 0},
        {"NaN centre", nanCentre, 10, 0, 0},
    };
    for (const Row& row : rows) {
        Box box(wide, row.radius, 4, red);
        box.setRect(row.rect);
        box.setInset(row.inset);
        box.prepare();
        const vkr::Model& mesh = *box.getModel();
        EXPECT_EQ(mesh.vertices.size(), row.vertices) << row.name;
        EXPECT_TRUE(test::allFinite(mesh)) << row.name;
        if (row.vertices > 0) {
            EXPECT_EQ(mesh.vertices[0].x, 0.0f) << row.name << ": square corner";
            EXPECT_EQ(mesh.vertices[0].y, 0.0f) << row.name << ": square corner";
        }
    }
}

TEST(BoxTest, SettersChangeTheVersionOnlyForRealChanges) {
    Box box(wide, 10.0f, 4, red);
    const std::uint64_t start = box.getContentVersion();
    box.setColor(red);
    box.setInset(0);
    // A negative inset is taken as 0, the value already set. Rectangles are compared by their
    // corners only, so the altered centre below does not count as a change either.
    box.setInset(-2);
    AABB sameCorners = wide;
    sameCorners.centre = Point(7, 7);
    box.setRect(sameCorners);
    EXPECT_EQ(box.getContentVersion(), start);
    box.setRect(AABB(Point(1, 0), Point(100, 50)));
    EXPECT_EQ(box.getContentVersion(), start + 1);
    box.prepare();
    EXPECT_FLOAT_EQ(box.getModel()->vertices[0].x, 11.0f);
}

// What the built-in pipelines draw each vertex with: its colour times the draw's tint.
std::vector<glm::vec4> drawnColours(const DrawCall& call) {
    std::vector<glm::vec4> colours;
    for (const vkr::Vertex& vertex : call.model->vertices) {
        colours.push_back(glm::vec4(vertex.r, vertex.g, vertex.b, vertex.a) * call.tint);
    }
    return colours;
}

TEST(BoxTest, ColourAndOpacityChangesLeaveTheMeshAsItIs) {
    test::FakeTexture texture(1, 1);
    test::FakeDrawTarget target;
    Box box(wide, 10.0f, 4, glm::vec4(1, 0, 0, 0.5f));
    box.setTexture(texture.handle());
    box.setInheritedOpacity(0.5f);
    box.render(target, glm::mat4(1.0f));
    for (const glm::vec4& colour : drawnColours(target.draws.back())) {
        EXPECT_EQ(colour, glm::vec4(1, 0, 0, 0.25f));
    }
    // As the upload does once the device copy is current.
    box.getModel()->cacheInvalid = false;
    // A colour key with the colour the box already has must not count as a change, or an animation
    // holding a colour would raise the version every frame.
    const std::uint64_t version = box.getContentVersion();
    KeyFrame key;
    key.flags = KeyFrame::Colour;
    key.colour = box.getColor();
    box.applyAnimationDerived(key);
    EXPECT_EQ(box.getContentVersion(), version);

    // Red vertices have no green for a tint to bring out, so the mesh must be free of the box's
    // colour by now. The new colour comes from the tint alone, with alpha 1 * 0.25, and the device
    // copy stays current.
    box.setColor(glm::vec4(0, 1, 0, 1));
    box.setInheritedOpacity(0.25f);
    box.render(target, glm::mat4(1.0f));
    EXPECT_FALSE(box.getModel()->cacheInvalid);
    for (const glm::vec4& colour : drawnColours(target.draws.back())) {
        EXPECT_EQ(colour, glm::vec4(0, 1, 0, 0.25f));
    }
}

TEST(BoxTest, AShaderOfItsOwnReadsThePaintedColourAndBackAgain) {
    test::FakeTexture texture(1, 1);
    test::FakeDrawTarget target;
    Box box(wide, 0.0f, 1, glm::vec4(1, 0, 0, 0.5f));
    box.setTexture(texture.handle());
    box.render(target, glm::mat4(1.0f));
    vk::ShaderHandle shader;
    shader.pipeline = reinterpret_cast<VkPipeline>(std::uintptr_t{0x1234});
    box.setShader(shader);
    box.setInheritedOpacity(0.5f);
    box.render(target, glm::mat4(1.0f));
    // A shader of its own cannot be relied on to apply the tint, so the tint is plain white and
    // the vertices hold the full colour, with alpha 0.5 * 0.5 = 0.25.
    EXPECT_EQ(target.draws.back().tint, glm::vec4(1.0f));
    const vkr::Vertex& painted = box.getModel()->vertices[0];
    EXPECT_EQ(glm::vec4(painted.r, painted.g, painted.b, painted.a), glm::vec4(1, 0, 0, 0.25f));
    box.clearShader();
    box.setColor(glm::vec4(0, 0, 1, 1));
    // Going back to the tint takes a repaint: the red left in the vertices, times a blue tint,
    // would come out black.
    box.render(target, glm::mat4(1.0f));
    for (const glm::vec4& colour : drawnColours(target.draws.back())) {
        EXPECT_EQ(colour, glm::vec4(0, 0, 1, 0.5f));
    }
}

} // namespace
} // namespace Vorel

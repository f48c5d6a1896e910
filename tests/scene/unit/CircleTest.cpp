/*
 * Checks the mesh a Circle builds for discs, sectors and rings, and which settings cause a
 * rebuild. Setters store limited values, and prepare() turns them into vertices: a centre and one
 * outline for a disc or sector, an outer and an inner outline for a ring. Angles grow clockwise on
 * screen from the right-hand side, as y points down.
 */
#include "scene/Circle.h"

#include "FiniteMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Vorel {
namespace {

const AABB square(Point(0, 0), Point(100, 100));
const glm::vec4 white(1.0f);

struct Shape {
    std::size_t vertices;
    std::size_t indices;
};

Shape built(Circle& circle) {
    circle.prepare();
    return {circle.getModel()->vertices.size(), circle.getModel()->indices.size()};
}

void expectVertexNear(const Circle& circle, std::size_t index, float x, float y) {
    // The cast is there because getModel() is called on a const circle; at() makes a mesh that is
    // too short throw instead of being read past its end.
    const vkr::Vertex& vertex = const_cast<Circle&>(circle).getModel()->vertices.at(index);
    EXPECT_NEAR(vertex.x, x, 1e-3f) << "vertex " << index;
    EXPECT_NEAR(vertex.y, y, 1e-3f) << "vertex " << index;
}

TEST(CircleTest, DiscSectorsAndRingsHaveTheirCounts) {
    struct Row {
        AABB rect;
        float inset;
        float startDegrees;
        float endDegrees;
        int resolution;
        std::size_t vertices;
        std::size_t indices;
    };
    // The resolution is for a full turn and a sector gets its share, rounded to whole steps: 100
    // degrees at 10 steps a turn is 2.8, so 3 steps, 5 vertices and 9 indices. A ring has 2 * 17
    // vertices at 16 steps. Inset 60 exceeds the half size of 50 and gives a full disc, and equal
    // angles mean a whole turn.
    const Row rows[] = {
        {square, 0, 0, 360, 32, 34, 96},
        {square, 0, 0, 90, 32, 10, 24},
        {square, 0, 270, 90, 32, 18, 48},
        {square, 0, 0, 100, 10, 5, 9},
        {AABB(Point(0, 0), Point(200, 100)), 10, 0, 360, 16, 34, 96},
        {square, 60, 0, 360, 16, 18, 48},
        {square, 0, 45, 45, 8, 10, 24},
    };
    for (const Row& row : rows) {
        Circle circle(row.rect, white, row.resolution);
        circle.setInset(row.inset);
        circle.setStartDegrees(row.startDegrees);
        circle.setEndDegrees(row.endDegrees);
        const Shape shape = built(circle);
        EXPECT_EQ(shape.vertices, row.vertices) << row.startDegrees << ".." << row.endDegrees;
        EXPECT_EQ(shape.indices, row.indices) << row.startDegrees << ".." << row.endDegrees;
    }
}

TEST(CircleTest, DiscStartsAtTheCentreAndClosesTheTurn) {
    Circle circle(square, white, 32);
    circle.prepare();
    expectVertexNear(circle, 0, 50, 50);
    EXPECT_FLOAT_EQ(circle.getModel()->vertices[0].u, 0.5f);
    expectVertexNear(circle, 1, 100, 50);
    // The closing point repeats the first one as a vertex of its own, hence 33 outline points for
    // 32 steps.
    expectVertexNear(circle, 33, 100, 50);
}

TEST(CircleTest, AnglesWrapIntoOneTurn) {
    Circle half(square, white, 32);
    half.setStartDegrees(270);
    half.setEndDegrees(90);
    half.prepare();
    // From 270 to 90 the sector passes through 0: top, right and bottom, with 8 of its 16 steps in
    // each quarter.
    expectVertexNear(half, 1, 50, 0);
    expectVertexNear(half, 9, 100, 50);
    expectVertexNear(half, 17, 50, 100);

    Circle a(square, white, 32);
    Circle b(square, white, 32);
    a.setStartDegrees(450);
    b.setStartDegrees(90);
    a.prepare();
    b.prepare();
    for (std::size_t i = 0; i < a.getModel()->vertices.size(); ++i) {
        EXPECT_NEAR(a.getModel()->vertices[i].x, b.getModel()->vertices[i].x, 1e-3f);
    }
}

TEST(CircleTest, HugeAndInfiniteAnglesFinishAsOrdinaryOnes) {
    // Taking off one turn at a time would never end here: 1e30 less a turn is still 1e30 in a
    // double.
    for (const double radians : {1e300, std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(), 1e30}) {
        Circle circle(square, white, 16);
        circle.setStart(Angle{0, radians});
        circle.setEnd(Angle{0, -radians});
        const Shape shape = built(circle);
        EXPECT_GE(shape.vertices, 3u);
        for (const vkr::Vertex& vertex : circle.getModel()->vertices) {
            EXPECT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y));
        }
    }
}

TEST(CircleTest, ARectangleThatIsNoNumberBuildsNothing) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    AABB nanHalf(Point(1, 1), Point(100, 100));
    nanHalf.halfSize.x = std::numeric_limits<float>::quiet_NaN();
    for (const AABB& rect :
         {AABB(Point(0, 0), Point(inf, 100)), AABB(Point(-inf, -inf), Point(0, 0)), nanHalf}) {
        for (const float inset : {0.0f, 10.0f}) {
            Circle circle(square, white, 16);
            // Builds a finite mesh first, so that the bad rectangle has to clear it and not merely
            // fail to make one.
            circle.prepare();
            circle.setRect(rect);
            circle.setInset(inset);
            EXPECT_EQ(built(circle).vertices, 0u) << "inset " << inset;
            EXPECT_TRUE(test::allFinite(*circle.getModel()));
            circle.setRect(square);
            EXPECT_EQ(built(circle).vertices, inset > 0.0f ? 34u : 18u) << "a finite box again";
        }
    }
}

TEST(CircleTest, FlatInnerOutlineAndBoundedResolution) {
    Circle flat(AABB(Point(0, 0), Point(100, 20)), white, 16);
    flat.setInset(15);
    flat.prepare();
    // Vertices 17 to 33 are the inner outline. The inset of 15 exceeds the half height of 10 but
    // not the half width, so the hole flattens to a line at y 10.
    for (std::size_t i = 17; i < 34; ++i) {
        EXPECT_NEAR(flat.getModel()->vertices[i].y, 10.0f, 1e-4f);
    }
    Circle huge(square, white, 1 << 30);
    huge.setInset(5);
    EXPECT_EQ(huge.getResolution(), Circle::maxResolution);
    // Indices have 16 bits and reach 65536 vertices; a ring needs two for each outline point, so
    // the limit on the resolution must leave room for both.
    EXPECT_LE(built(huge).vertices, 65536u);
}

TEST(CircleTest, UnchangedSettingsNeitherCountNorRebuild) {
    Circle circle(square, white, 16);
    circle.setResolution(1);
    EXPECT_EQ(circle.getResolution(), 3);
    const std::uint64_t version = circle.getContentVersion();
    circle.setStartDegrees(0);
    // A negative inset is stored as 0, which it already is, so the version stays.
    circle.setInset(-1);
    EXPECT_EQ(circle.getContentVersion(), version);
    circle.prepare();
    circle.getModel()->cacheInvalid = false;
    // Nothing changed since the last build, so this must not mark the mesh for another copy to the
    // device.
    circle.prepare();
    EXPECT_FALSE(circle.getModel()->cacheInvalid);
}

TEST(CircleTest, CircleStartKeyMovesTheStart) {
    Circle circle(square, white, 16);
    KeyFrame key;
    key.flags = KeyFrame::CircleStart;
    key.circleStart = 90.0f;
    circle.applyAnimationDerived(key);
    EXPECT_NEAR(circle.getStart().degrees(), 90.0f, 1e-4f);
}

} // namespace
} // namespace Vorel

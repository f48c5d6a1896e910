/*
 * Builds panels of several types and reads back the vertices, indices, frames and origin. A test
 * sets the texture, adds a frame or leaves the panel to make its own, and then looks at the mesh.
 * prepare builds it, and so does setEdge when an edge changes, which is why several tests read the
 * mesh straight after setEdge. Meshes are made of quads of four vertices and six indices.
 */
#include "FakeDrawTarget.h"
#include "FiniteMesh.h"
#include "scene/Panel.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace Vorel {
namespace {

using test::FakeTexture;

struct Corner {
    float x, y, u, v;
};

// A quad starts at its top left vertex and the opposite corner is two further on. at() throws when
// the mesh is too short, so a missing quad fails the test instead of reading past the end.
void expectCorners(const vkr::Model& mesh, std::size_t first, Corner topLeft, Corner bottomRight) {
    const vkr::Vertex& a = mesh.vertices.at(first);
    const vkr::Vertex& c = mesh.vertices.at(first + 2);
    EXPECT_FLOAT_EQ(a.x, topLeft.x);
    EXPECT_FLOAT_EQ(a.y, topLeft.y);
    EXPECT_FLOAT_EQ(a.u, topLeft.u);
    EXPECT_FLOAT_EQ(a.v, topLeft.v);
    EXPECT_FLOAT_EQ(c.x, bottomRight.x);
    EXPECT_FLOAT_EQ(c.y, bottomRight.y);
    EXPECT_FLOAT_EQ(c.u, bottomRight.u);
    EXPECT_FLOAT_EQ(c.v, bottomRight.v);
}

TEST(PanelTest, StretchedPanelTakesItsDefaultFrameFromTheTexture) {
    FakeTexture texture(64, 32);
    Panel panel(Panel::Type::Stretched);
    panel.setTexture(texture.handle());
    panel.prepare();
    ASSERT_EQ(panel.frames().size(), 1u);
    EXPECT_EQ(panel.frames()[0].size, Point(64, 32));
    expectCorners(*panel.getModel(), 0, {0, 0, 0, 0}, {64, 32, 1, 1});
    EXPECT_EQ(panel.getModel()->indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0}));

    // The size of the bounds counts, not their position: 210 - 10 by 110 - 10 gives 200 x 100,
    // still starting at (0, 0).
    panel.onElementBoundsChanged(AABB(Point(10, 10), Point(210, 110)));
    panel.prepare();
    expectCorners(*panel.getModel(), 0, {0, 0, 0, 0}, {200, 100, 1, 1});
}

TEST(PanelTest, WithoutTextureTheFrameIsSixtyFourSquareInPixelCoordinates) {
    Panel panel(Panel::Type::Stretched);
    panel.prepare();
    // With no texture size to divide by, u and v stay in pixels, 0 to 64.
    expectCorners(*panel.getModel(), 0, {0, 0, 0, 0}, {64, 64, 64, 64});
}

TEST(PanelTest, SlicedPanelKeepsBorderPixels) {
    FakeTexture texture(64, 64);
    Panel panel(Panel::Type::Sliced);
    panel.setTexture(texture.handle());
    // A frame is given as size, origin, texture rectangle and colour.
    panel.frames().push_back({Point(100, 50), Point(), AABB(Point(), Point(64, 64)), glm::vec4(1)});
    // The order is top, right, bottom, left.
    panel.setEdge(4, 10, 6, 12);
    const vkr::Model& mesh = *panel.getModel();
    EXPECT_EQ(mesh.vertices.size(), 36u);
    EXPECT_EQ(mesh.indices.size(), 54u);
    // Counting from 0, quad 4 is the middle one: x from 12 to 100 - 10, y from 4 to 50 - 6. Its u
    // runs from 12 / 64 to 54 / 64, so the borders are as wide on the panel as in the texture.
    expectCorners(mesh, 16, {12, 4, 0.1875f, 0.0625f}, {90, 44, 0.84375f, 0.90625f});
    expectCorners(mesh, 32, {90, 44, 54.0f / 64, 58.0f / 64}, {100, 50, 1, 1});
}

// Slices between edges of width 0 have no area: only the others are built.
TEST(PanelTest, SlicesWithoutAreaAreLeftOut) {
    struct Row {
        const char* name;
        std::array<unsigned, 4> edges;
        std::size_t quads;
    };
    // The count is columns times rows that have area: left and right edges give 3 x 1, a top edge
    // 1 x 2.
    const Row rows[] = {
        {"no edges", {0, 0, 0, 0}, 1},
        {"left and right", {0, 10, 0, 12}, 3},
        {"top only", {4, 0, 0, 0}, 2},
        {"every edge", {4, 10, 6, 12}, 9},
    };
    for (const Row& row : rows) {
        FakeTexture texture(64, 64);
        Panel panel(Panel::Type::Sliced);
        panel.setTexture(texture.handle());
        panel.frames().push_back(
            {Point(100, 50), Point(), AABB(Point(), Point(64, 64)), glm::vec4(1)});
        panel.setEdge(row.edges[0], row.edges[1], row.edges[2], row.edges[3]);
        // With no edges setEdge changes nothing, so prepare has to build the mesh.
        panel.prepare();
        const vkr::Model& mesh = *panel.getModel();
        ASSERT_EQ(mesh.vertices.size(), 4 * row.quads) << row.name;
        EXPECT_EQ(mesh.indices.size(), 6 * row.quads) << row.name;
        if (row.quads == 1) {
            expectCorners(mesh, 0, {0, 0, 0, 0}, {100, 50, 1, 1});
        }
    }
}

// Geometry handed to the panel from outside never decides the size of its
// next build: fewer vertices must not be written past, more must not linger.
TEST(PanelTest, EveryBuildSizesTheMeshWhateverGeometryItHeld) {
    struct Row {
        Panel::Type type;
        std::size_t givenVertices;
        std::size_t vertices;
        std::size_t indices;
    };
    // For a sliced panel, one row hands over too few vertices and one too many.
    const Row rows[] = {{Panel::Type::Sliced, 4, 36, 54},
                        {Panel::Type::Sliced, 40, 36, 54},
                        {Panel::Type::Stretched, 1, 4, 6},
                        {Panel::Type::Cover, 9, 4, 6}};
    for (const Row& row : rows) {
        FakeTexture texture(64, 64);
        Panel panel(row.type);
        panel.setTexture(texture.handle());
        panel.frames().push_back(
            {Point(100, 50), Point(), AABB(Point(), Point(64, 64)), glm::vec4(1)});
        panel.prepare();
        vkr::Model given;
        given.vertices.resize(row.givenVertices);
        given.indices = {0, 1, 2};
        panel.setModelGeometry(std::move(given));
        // Makes sure the given geometry is really in place before the rebuild.
        ASSERT_EQ(panel.getModel()->vertices.size(), row.givenVertices);
        // The edges differ from the default of 0, which sets off the rebuild, even for types whose
        // vertex count ignores them.
        panel.setEdge(4, 10, 6, 12);
        const vkr::Model& mesh = *panel.getModel();
        EXPECT_EQ(mesh.vertices.size(), row.vertices) << row.givenVertices << " given";
        EXPECT_EQ(mesh.indices.size(), row.indices) << row.givenVertices << " given";
        EXPECT_EQ(mesh.vertices.back().a, 1.0f) << "the last vertex is painted too";
    }
}

// A frame whose box is no number shows nothing; a texture rectangle that is
// none takes the whole texture. Neither reaches the mesh.
TEST(PanelTest, FramesThatAreNoNumberNeverReachTheMesh) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    Point nanSize(100, 50);
    nanSize.x = std::numeric_limits<float>::quiet_NaN();
    AABB nanRect(Point(), Point(64, 64));
    nanRect.max.y = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        Point size;
        AABB textureRect;
        std::size_t vertices;
    };
    // A bad size empties the mesh, while a bad texture rectangle still gives all nine slices, 36
    // vertices.
    const Row rows[] = {
        {"infinite size", Point(inf, 50), AABB(Point(), Point(64, 64)), 0},
        {"NaN size", nanSize, AABB(Point(), Point(64, 64)), 0},
        {"infinite texture rectangle", Point(100, 50), AABB(Point(), Point(inf, 64)), 36},
        {"NaN texture rectangle", Point(100, 50), nanRect, 36},
    };
    for (const Row& row : rows) {
        FakeTexture texture(64, 64);
        Panel panel(Panel::Type::Sliced);
        panel.setTexture(texture.handle());
        panel.frames().push_back({row.size, Point(), row.textureRect, glm::vec4(1)});
        panel.setEdge(4, 10, 6, 12);
        EXPECT_EQ(panel.getModel()->vertices.size(), row.vertices) << row.name;
        EXPECT_TRUE(test::allFinite(*panel.getModel())) << row.name;
        // An origin of 0 is a fraction of the size, and 0 times infinity would be NaN.
        EXPECT_TRUE(std::isfinite(panel.getOrigin().x)) << row.name;
    }
}

TEST(PanelTest, CoverPanelShowsTheTextureInsideTheInsets) {
    FakeTexture texture(400, 200);
    Panel panel(Panel::Type::Cover);
    panel.setTexture(texture.handle());
    panel.frames().push_back(
        {Point(200, 100), Point(), AABB(Point(), Point(400, 200)), glm::vec4(1)});
    // Frame and texture are both 2:1, so the insets alone decide: 20 of 200 across and 10 of 100
    // down are both 0.1.
    panel.setEdge(10, 20, 10, 20);
    expectCorners(*panel.getModel(), 0, {20, 10, 0.1f, 0.1f}, {180, 90, 0.9f, 0.9f});
}

TEST(PanelTest, OriginIsAFractionOnlyWhenBothComponentsAreWithinOne) {
    struct Row {
        Point origin;
        Point expected;
    };
    // Half of 200 x 100 is (100, 50). In the last row the 2 makes both components absolute, so 0.5
    // is not scaled.
    const Row rows[] = {{Point(0.5f, 0.5f), Point(100, 50)},
                        {Point(20, 0), Point(20, 0)},
                        {Point(0.5f, 2), Point(0.5f, 2)}};
    for (const Row& row : rows) {
        // This type builds no vertices, yet prepare still resolves the origin and the texture
        // rectangle.
        Panel panel(Panel::Type::None);
        panel.frames().push_back({Point(200, 100), row.origin, AABB(), glm::vec4(1)});
        panel.prepare();
        EXPECT_EQ(panel.getOrigin(), row.expected);
        EXPECT_TRUE(panel.getModel()->vertices.empty());
        // A frame without a texture rectangle takes its own size.
        EXPECT_EQ(panel.frames()[0].textureRect.max, Point(200, 100));
    }
}

TEST(PanelTest, EdgeAndTintChangesCountOnce) {
    Panel panel(Panel::Type::Stretched);
    panel.prepare();
    const std::uint64_t version = panel.getContentVersion();
    // These are the values the panel already has, so nothing counts as a change.
    panel.setEdge(0, 0, 0, 0);
    panel.setTintColor(glm::vec4(1.0f));
    EXPECT_EQ(panel.getContentVersion(), version);
    panel.setEdge(1, 0, 0, 0);
    EXPECT_EQ(panel.getContentVersion(), version + 1);
    panel.setInheritedOpacity(0.5f);
    panel.setTintColor(glm::vec4(1, 0, 0, 0.5f));
    const vkr::Vertex& vertex = panel.getModel()->vertices[0];
    // The tint's alpha of 0.5 times the inherited 0.5 gives 0.25; the other channels ignore the
    // opacity.
    EXPECT_EQ(glm::vec4(vertex.r, vertex.g, vertex.b, vertex.a), glm::vec4(1, 0, 0, 0.25f));
}

TEST(PanelTest, EmptyTextureRectangleTakesTheWholeTexture) {
    FakeTexture texture(128, 64);
    Panel panel(Panel::Type::Stretched);
    panel.setTexture(texture.handle());
    // Zero width is enough to count as empty, although the height is 64.
    panel.frames().push_back({Point(10, 10), Point(), AABB(Point(), Point(0, 64)), glm::vec4(1)});
    panel.prepare();
    EXPECT_EQ(panel.frames()[0].textureRect.max, Point(128, 64));
}

} // namespace
} // namespace Vorel

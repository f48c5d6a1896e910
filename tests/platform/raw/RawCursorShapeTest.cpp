// The software cursor's names, meshes, hotspots and the mesh cache.
#include "platform/raw/RawCursorCache.h"
#include "platform/raw/RawCursorShape.h"

#include <gtest/gtest.h>

#include <glm/vec4.hpp>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using Tesk::RawCursorShape;

vkr::Model built(const std::string& name) {
    vkr::Model model;
    RawCursorShape::build(name, model);
    return model;
}

// Two meshes are the same when their indices match and each vertex pair has equal x, y, r and a,
// in the same order. The comparison is exact, so it suits meshes built by the same steps, not ones
// that differ by rounding.
bool sameMesh(const vkr::Model& a, const vkr::Model& b) {
    // The size check also keeps the loop below from reading past the end of b.
    if (a.vertices.size() != b.vertices.size() || a.indices != b.indices) {
        return false;
    }
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        const vkr::Vertex& v = a.vertices[i];
        const vkr::Vertex& w = b.vertices[i];
        if (v.x != w.x || v.y != w.y || v.r != w.r || v.a != w.a) {
            return false;
        }
    }
    return true;
}

// Names match whole and case-sensitively: "pointer" passes, while "Pointer" and "text " with its
// trailing space do not.
TEST(RawCursorShape, AcceptsExactlyTheThirteenNames) {
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {
        {"default", true},     {"arrow", true},      {"ibeam", true},       {"text", true},
        {"hand", true},        {"pointer", true},    {"crosshair", true},   {"ew-resize", true},
        {"ns-resize", true},   {"nwse-resize", true}, {"nesw-resize", true}, {"wait", true},
        {"progress", true},    {"Pointer", false},   {"ARROW", false},      {"", false},
        {"col-resize", false}, {"help", false},      {"text ", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RawCursorShape::accepts(c.name), c.accepted) << c.name;
    }
}

// "help" and "col-resize" are names that accepts refuses, yet build and hotspot still answer for
// them: "help" gives the arrow, "col-resize" the same shape as "ew-resize".
TEST(RawCursorShape, EachNameHasItsMeshAndHotspot) {
    const struct {
        const char* name;
        std::size_t vertices;
        glm::vec2 hotspot;
        const char* sameShapeAs;
    } cases[] = {
        {"default", 12, {0, 0}, "arrow"},
        {"text", 18, {7, 12}, "ibeam"},
        {"hand", 12, {8, 4}, "pointer"},
        {"crosshair", 12, {12, 12}, "crosshair"},
        {"ew-resize", 12, {12, 12}, "col-resize"},
        {"ns-resize", 12, {12, 12}, "ns-resize"},
        {"nwse-resize", 12, {12, 12}, "nwse-resize"},
        {"nesw-resize", 12, {12, 12}, "nesw-resize"},
        {"wait", 72, {12, 12}, "progress"},
        {"help", 12, {0, 0}, "arrow"},
    };
    for (const auto& c : cases) {
        const vkr::Model mesh = built(c.name);
        ASSERT_EQ(mesh.vertices.size(), c.vertices) << c.name;
        // No vertex is shared between triangles: the indices simply count 0, 1, 2 and so on, so 12
        // vertices make 4 triangles and 72 make 24.
        ASSERT_EQ(mesh.indices.size(), c.vertices) << c.name;
        for (std::size_t i = 0; i < mesh.indices.size(); ++i) {
            EXPECT_EQ(mesh.indices[i], i) << c.name;
        }
        EXPECT_EQ(RawCursorShape::hotspot(c.name), c.hotspot) << c.name;
        EXPECT_EQ(RawCursorShape::hotspot(c.sameShapeAs), c.hotspot) << c.name;
        EXPECT_TRUE(sameMesh(mesh, built(c.sameShapeAs))) << c.name;
    }
    // These pairs agree in vertex count and hotspot, so only the vertex data can tell the
    // directions apart.
    EXPECT_FALSE(sameMesh(built("ns-resize"), built("ew-resize")));
    EXPECT_FALSE(sameMesh(built("nesw-resize"), built("nwse-resize")));
}

TEST(RawCursorShape, EveryTriangleFacesTheScreen) {
    // The renderer draws clockwise triangles (y down) and culls the others.
    for (const char* name : {"arrow", "text", "hand", "crosshair", "ew-resize", "ns-resize",
                             "nwse-resize", "nesw-resize", "wait"}) {
        const vkr::Model mesh = built(name);
        for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3) {
            const vkr::Vertex* v = &mesh.vertices[i];
            // Cross product of the two edges leaving v[0]. With y down a positive value is
            // clockwise: (0,0), (1,0), (0,1) gives 1 * 1 - 0 * 0 = 1. A triangle with no area
            // gives 0 and fails too.
            const float turn = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x);
            EXPECT_GT(turn, 0.0f) << name << " triangle " << i / 3;
        }
    }
}

TEST(RawCursorShape, ArrowIsBlackOutlinedWithItsTipAtTheOrigin) {
    const vkr::Model arrow = built("arrow");
    EXPECT_EQ(arrow.vertices[0].x, 0.0f);
    EXPECT_EQ(arrow.vertices[0].y, 0.0f);
    for (std::size_t i = 0; i < arrow.vertices.size(); ++i) {
        const vkr::Vertex& v = arrow.vertices[i];
        // The first triangle is the black outline and the other three are the white inside.
        // Triangles are drawn in index order, so black has to come first or it would cover the
        // white.
        const float shade = i < 3 ? 0.0f : 1.0f;
        EXPECT_EQ(v.r, shade) << i;
        EXPECT_EQ(v.g, shade) << i;
        EXPECT_EQ(v.b, shade) << i;
        EXPECT_EQ(v.a, 1.0f) << i;
        EXPECT_EQ(v.z, 0.0f) << i;
        EXPECT_EQ(v.u, 0.0f) << i;
        EXPECT_EQ(v.v, 0.0f) << i;
    }
}

TEST(RawCursorShape, WaitSpokesRunFromRadiusSevenToElevenEveryThirtyDegrees) {
    const vkr::Model wait = built("wait");
    for (int spoke = 0; spoke < 12; ++spoke) {
        // The bar's six vertices: a + o, a - o, b + o, then b + o, a - o, b - o.
        const vkr::Vertex* v = &wait.vertices[static_cast<std::size_t>(spoke) * 6];
        // Averaging a + o and a - o cancels the offset o and leaves a, the inner end of the bar's
        // centre line. Vertices 3 and 5 give b, the outer end, in the same way.
        const glm::vec2 inner = (glm::vec2(v[0].x, v[0].y) + glm::vec2(v[1].x, v[1].y)) / 2.0f;
        const glm::vec2 outer = (glm::vec2(v[3].x, v[3].y) + glm::vec2(v[5].x, v[5].y)) / 2.0f;
        // One step is pi / 6. Spoke 3 stands at 90 degrees, which with y down points to the
        // bottom: its ends are (12, 19) and (12, 23).
        const double angle = spoke * std::numbers::pi / 6;
        const glm::vec2 along(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
        for (const auto& [end, radius] : {std::pair{inner, 7.0f}, std::pair{outer, 11.0f}}) {
            EXPECT_NEAR(end.x, 12 + radius * along.x, 1e-4) << spoke;
            EXPECT_NEAR(end.y, 12 + radius * along.y, 1e-4) << spoke;
        }
        // (a + o) - (a - o) is 2o, the full width of the bar, so each spoke is 2 wide.
        const glm::vec2 across = glm::vec2(v[0].x, v[0].y) - glm::vec2(v[1].x, v[1].y);
        EXPECT_NEAR(glm::length(across), 2.0f, 1e-4) << spoke;
    }
    // The length above ignores the sign of o. Spoke 0 lies along y = 12, so 13 and 11 pin the
    // offset's direction, with a + o on the lower side.
    EXPECT_EQ(wait.vertices[0].y, 13.0f);
    EXPECT_EQ(wait.vertices[1].y, 11.0f);
}

// The pointer is in layout coordinates and the matrix yields output coordinates. For "text" the
// hotspot (7, 12) must land on (1930.5 - 1920, 40 - 0) = (10.5, 40). In the "wait" row it lands on
// (5, 10), so part of the mesh lies beyond the output's edge.
TEST(RawCursorShape, PlacementPutsTheHotspotOnThePointer) {
    const struct {
        const char* name;
        glm::vec2 pointer;
        glm::vec2 origin;
    } cases[] = {
        {"arrow", {100.25f, 40}, {0, 0}},
        {"text", {1930.5f, 40}, {1920, 0}},
        {"wait", {5, 1000}, {0, 990}},
    };
    for (const auto& c : cases) {
        const glm::vec4 spot(RawCursorShape::hotspot(c.name), 0.0f, 1.0f);
        const glm::vec4 onOutput = RawCursorShape::placement(c.name, c.pointer, c.origin) * spot;
        EXPECT_EQ(glm::vec2(onOutput), c.pointer - c.origin) << c.name;
        EXPECT_EQ(onOutput.z, 0.0f) << c.name;
    }
}

TEST(RawCursorCache, BuildsEachNameOnceUntilForgotten) {
    Tesk::RawCursorCache cache;
    const auto arrow = cache.model("arrow");
    // Equality here is of pointers: the second call must hand out the very same model, not an
    // equal one.
    EXPECT_EQ(cache.model("arrow"), arrow);
    const auto wait = cache.model("wait");
    EXPECT_NE(wait, arrow);
    EXPECT_EQ(wait->vertices.size(), 72u);
    EXPECT_EQ(cache.builds(), 2u);

    cache.forget("arrow");
    const auto rebuilt = cache.model("arrow");
    // The old arrow is still read after forget, so a model already handed out has to outlive its
    // cache entry.
    EXPECT_NE(rebuilt, arrow);
    EXPECT_TRUE(sameMesh(*rebuilt, *arrow));
    EXPECT_EQ(cache.model("wait"), wait);
    // Arrow, wait and arrow again make three; the repeated requests for a cached name add nothing.
    EXPECT_EQ(cache.builds(), 3u);
}

} // namespace

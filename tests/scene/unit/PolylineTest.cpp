/*
 * Drives Polyline through its public setters and render against a FakeDrawTarget that records the
 * draws. The content version is the main probe: setters and newly published meshes raise it, so
 * its difference between two moments shows whether a render rebuilt anything. A recorded draw also
 * keeps its mesh in use, which is why some tests clear the list between frames. The last test
 * changes settings from a second thread while rendering goes on.
 */
#include "FakeDrawTarget.h"
#include "FiniteMesh.h"
#include "scene/Polyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <thread>

namespace Vorel {
namespace {

using test::FakeDrawTarget;
using test::FakeTexture;

// Gives the target a default texture, without which a polyline that has no texture of its own
// would queue no draw. The texture is declared first and so outlives the target that refers to it.
struct Scene {
    FakeTexture fallback{1, 1};
    FakeDrawTarget target;
    Scene() { target.defaultTexture = fallback.get(); }
};

// Builds points in space 0, which ignores the world origin, with no width or colour of their own,
// so the polyline's values apply.
std::vector<Polyline::PointStyle> line(std::initializer_list<Point> points) {
    std::vector<Polyline::PointStyle> styles;
    for (const Point& point : points) {
        styles.push_back({point, 0, std::nullopt, std::nullopt});
    }
    return styles;
}

TEST(PolylineTest, FirstRenderPublishesAnEmptyMesh) {
    Scene scene;
    Polyline polyline(2, glm::vec4(1), Polyline::WidthSpace::Local);
    polyline.render(scene.target, glm::mat4(1.0f));
    // The version starts at 1 and the first publication adds one, even though the mesh is empty.
    EXPECT_EQ(polyline.getContentVersion(), 2u);
    ASSERT_EQ(scene.target.draws.size(), 1u);
    EXPECT_TRUE(scene.target.draws[0].model->vertices.empty());
}

// Follows the version through each setter, because a change that is not counted would leave a
// stale strip on screen.
TEST(PolylineTest, SettersBoundTheirValues) {
    Polyline polyline(-1, glm::vec4(1), Polyline::WidthSpace::Local);
    EXPECT_EQ(polyline.getWidth(), 0.0f);
    const std::uint64_t version = polyline.getContentVersion();
    polyline.setWidth(-3);
    polyline.setWidth(NAN);
    EXPECT_EQ(polyline.getWidth(), 0.0f);
    // Both calls count although the stored width stays 0: the setter does not compare with the old
    // value.
    EXPECT_EQ(polyline.getContentVersion(), version + 2);
    std::vector<Polyline::PointStyle> many(40000);
    polyline.setPoints(many);
    EXPECT_EQ(polyline.snapshot().points.size(), Polyline::maxPoints);

    polyline.setWorldOrigin(Point(0, 0));
    polyline.setWorldOrigin(Point(5, 5));
    // The two widths and the points make three. Moving the origin adds nothing while no point is
    // placed in world space.
    EXPECT_EQ(polyline.getContentVersion(), version + 3);
    auto world = line({Point(0, 0)});
    world[0].space = 1;
    polyline.setPoints(world);
    polyline.setWorldOrigin(Point(6, 6));
    // With a point in space 1 the origin matters, so the new points and the moved origin add one
    // each.
    EXPECT_EQ(polyline.getContentVersion(), version + 5);
}

// Points that are no number are left out, widths that are none count as
// absent or 0, and an origin that is none is ignored: the strip stays finite.
TEST(PolylineTest, NonFiniteSettingsNeverReachTheStrip) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    Point nanPoint;
    nanPoint.x = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        std::vector<Polyline::PointStyle> points;
        float width;
        Point worldOrigin;
        // Two vertices for each point that survives, so 4 means that exactly two points were kept.
        std::size_t vertices;
    };
    auto infiniteWidth = line({Point(0, 0), Point(10, 0)});
    infiniteWidth[1].width = inf;
    auto world = line({Point(0, 0), Point(10, 0)});
    // Without a point in world space the infinite origin would have no effect, and the row would
    // prove nothing.
    world[0].space = 1;
    const Row rows[] = {
        {"infinite point", line({Point(0, 0), Point(inf, 0), Point(10, 5)}), 2, Point(), 4},
        {"NaN point", line({Point(0, 0), nanPoint, Point(10, 5)}), 2, Point(), 4},
        {"infinite point width", infiniteWidth, 2, Point(), 4},
        {"infinite width", line({Point(0, 0), Point(10, 0)}), inf, Point(), 4},
        {"infinite world origin", world, 2, Point(-inf, 0), 4},
    };
    for (const Row& row : rows) {
        Scene scene;
        Polyline polyline(2, glm::vec4(1), Polyline::WidthSpace::Local);
        polyline.setPoints(row.points);
        polyline.setWidth(row.width);
        polyline.setWorldOrigin(row.worldOrigin);
        polyline.render(scene.target, glm::mat4(1.0f));
        const vkr::Model& mesh = *scene.target.draws.back().model;
        EXPECT_EQ(mesh.vertices.size(), row.vertices) << row.name;
        EXPECT_TRUE(test::allFinite(mesh)) << row.name;
        // Bounds are checked apart from the mesh, since an infinite point could spoil them even
        // when the strip leaves it out.
        EXPECT_TRUE(std::isfinite(polyline.getLocalBoundsAABB().size.x)) << row.name;
    }
}

TEST(PolylineTest, TranslationReusesTheBuildAndRotationRebuilds) {
    Scene scene;
    Polyline polyline(2, glm::vec4(1), Polyline::WidthSpace::Local);
    polyline.setPoints(line({Point(0, 0), Point(10, 5)}));
    polyline.render(scene.target, glm::mat4(1.0f));
    // Taken after the first render, so that its publication does not count towards the difference.
    const std::uint64_t version = polyline.getContentVersion();
    polyline.setPosition(40, 7);
    polyline.render(scene.target, glm::translate(glm::mat4(1.0f), glm::vec3(3, 4, 0)));
    // Neither the own position nor the parent's translation changes the shape of the strip, so the
    // draw's transform carries both.
    EXPECT_EQ(polyline.getContentVersion(), version);
    polyline.setRotation(Angle{0, 0.5});
    polyline.render(scene.target, glm::mat4(1.0f));
    EXPECT_EQ(polyline.getContentVersion(), version + 1);
    // The bounds cover the points alone, without the half width of 1 around them and without the
    // rotation.
    EXPECT_EQ(polyline.getLocalBoundsAABB().max, Point(10, 5));
}

TEST(PolylineTest, ScreenWidthsRebuildOnViewportChanges) {
    Scene scene;
    Polyline polyline(2, glm::vec4(1), Polyline::WidthSpace::Screen);
    polyline.setPoints(line({Point(0, 0), Point(10, 0)}));
    polyline.render(scene.target, glm::mat4(1.0f));
    const std::uint64_t version = polyline.getContentVersion();
    // Widths in screen units are converted through the viewport size, so a strip built for the old
    // size would be drawn too thick or too thin.
    scene.target.renderWidth = 1024;
    polyline.render(scene.target, glm::mat4(1.0f));
    EXPECT_EQ(polyline.getContentVersion(), version + 1);
}

// Either way the visible alpha is 0.8 times 0.5, or 0.4. Normally the vertices keep 0.8 and the
// draw's tint carries 0.5; with a shader of its own the tint stays 1 and the vertices take the
// whole product.
TEST(PolylineTest, OpacityAloneTravelsWithTheDrawOrRestagesTheSameStripForAShaderOfItsOwn) {
    const struct {
        bool ownShader;
        float vertexAlpha;
        float tintAlpha;
        // Content versions the opacity change adds: a restaged strip is published.
        std::uint64_t published;
    } cases[] = {
        {false, 0.8f, 0.5f, 0},
        {true, 0.4f, 1.0f, 1},
    };
    for (const auto& c : cases) {
        Scene scene;
        Polyline polyline(2, glm::vec4(1, 1, 1, 0.8f), Polyline::WidthSpace::Local);
        if (c.ownShader) {
            vk::ShaderHandle shader;
            // Any pipeline that is not null makes the handle count as set; the fake target only
            // records it.
            shader.pipeline = reinterpret_cast<VkPipeline>(std::uintptr_t{0x1234});
            polyline.setShader(shader);
        }
        polyline.setPoints(line({Point(0, 0), Point(10, 0)}));
        polyline.render(scene.target, glm::mat4(1.0f));
        const std::uint64_t version = polyline.getContentVersion();
        polyline.setInheritedOpacity(0.5f);
        polyline.render(scene.target, glm::mat4(1.0f));
        EXPECT_EQ(polyline.getContentVersion(), version + c.published) << c.ownShader;
        const DrawCall& draw = scene.target.draws.back();
        ASSERT_EQ(draw.model->vertices.size(), 4u);
        EXPECT_FLOAT_EQ(draw.model->vertices[0].a, c.vertexAlpha) << c.ownShader;
        EXPECT_FLOAT_EQ(draw.tint.a, c.tintAlpha) << c.ownShader;
        // Half the width of 2, as before the change: only the colours were written again.
        EXPECT_FLOAT_EQ(draw.model->vertices[0].y, 1.0f);
    }
}

// Two meshes take turns. After two renders the recorded draws hold both, so the third finds no
// mesh to write into and has to put off publishing.
TEST(PolylineTest, BusyBackMeshRetriesWithoutRebuilding) {
    Scene scene;
    Polyline polyline(2, glm::vec4(1), Polyline::WidthSpace::Local);
    polyline.setPoints(line({Point(0, 0), Point(10, 0)}));
    polyline.render(scene.target, glm::mat4(1.0f));
    polyline.setPoints(line({Point(0, 0), Point(20, 0)}));
    polyline.render(scene.target, glm::mat4(1.0f));
    const std::uint64_t version = polyline.getContentVersion();
    polyline.setPoints(line({Point(0, 0), Point(30, 0), Point(40, 0)}));
    polyline.render(scene.target, glm::mat4(1.0f));
    // The one step comes from setPoints; the render published nothing.
    EXPECT_EQ(polyline.getContentVersion(), version + 1);
    // Releases both meshes. It has to come before the render, which can then publish the three
    // waiting points as 6 vertices.
    scene.target.draws.clear();
    polyline.render(scene.target, glm::mat4(1.0f));
    EXPECT_EQ(scene.target.draws.back().model->vertices.size(), 6u);
}

// The version still at its starting value of 1 shows that render returned before publishing even
// the empty mesh.
TEST(PolylineTest, DisabledPolylinesNeitherBuildNorDraw) {
    Scene scene;
    Polyline polyline(2, glm::vec4(1), Polyline::WidthSpace::Local);
    polyline.setEnabled(false);
    polyline.render(scene.target, glm::mat4(1.0f));
    EXPECT_TRUE(scene.target.draws.empty());
    EXPECT_EQ(polyline.getContentVersion(), 1u);
}

TEST(PolylineTest, SettingsFromAnotherThreadWhileRendering) {
    Scene scene;
    Polyline polyline(2, glm::vec4(1), Polyline::WidthSpace::Local);
    std::thread writer([&polyline] {
        for (int i = 0; i < 300; ++i) {
            polyline.setPoints(line({Point(0, 0), Point(static_cast<float>(i), 3)}));
            polyline.setWidth(static_cast<float>(i % 5));
        }
    });
    for (int frame = 0; frame < 300; ++frame) {
        polyline.render(scene.target, glm::mat4(1.0f));
        // Frees the drawn mesh so that the next frame can publish. Nothing is compared inside the
        // loop, because how the threads interleave is not fixed.
        scene.target.draws.clear();
    }
    // Joining first makes the writer's last points and width certain to be visible to the final
    // render, whose two points must give 4 vertices.
    writer.join();
    polyline.render(scene.target, glm::mat4(1.0f));
    EXPECT_EQ(scene.target.draws.back().model->vertices.size(), 4u);
}

} // namespace
} // namespace Vorel

#include "UiApiFixture.h"
#include "native/vorel_renderable.h"
#include "scene/Polyline.h"
#include "scene/Sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Renderables registered under the test thread's scope, which the fixture's
// provider makes the process thread.
class RenderableApi : public UiApiTest::UiApiFixture {
protected:
    ~RenderableApi() override {
        vorel_renderable_clear_scope(&scope);
        vorel_renderable_clear_thread_scope();
    }

    uint32_t add(std::shared_ptr<Vorel::Renderable> renderable) {
        const VorelRenderableRef held = std::move(renderable);
        return vorel_renderable_register(&held);
    }

    int scope = 0;
    // Set before the renderables below are registered.
    const int scopeSet = (vorel_renderable_set_thread_scope(&scope), 0);
    const uint32_t sprite = add(std::make_shared<Vorel::Sprite>());
    const uint32_t polyline = add(std::make_shared<Vorel::Polyline>(
        1.0f, glm::vec4(1.0f), Vorel::Polyline::WidthSpace::Local));
    const uint32_t mesh = add(std::make_shared<Vorel::Renderable>(Vorel::Renderable::Type::Mesh));
    const uint32_t unknown = 0xfffffff0u;
};

TEST_F(RenderableApi, ValuesSetThroughTheHandleReadBack) {
    EXPECT_EQ(vorel_renderable_set_offset(sprite, TeskUiPoint{3.0f, 4.0f}), 1);
    EXPECT_EQ(vorel_renderable_set_scale(sprite, TeskUiPoint{2.0f, 0.5f}), 1);
    EXPECT_EQ(
        vorel_renderable_add_sprite_frame(sprite, TeskUiSpriteFrame{{10.0f, 20.0f}, {}, {}, 0, {}}),
        1);
    TeskUiPoint offset{};
    TeskUiPoint scale{};
    TeskUiPoint size{};
    EXPECT_EQ(vorel_renderable_get_offset(sprite, &offset), 1);
    EXPECT_EQ(vorel_renderable_get_scale(sprite, &scale), 1);
    EXPECT_EQ(vorel_renderable_get_size(sprite, &size), 1);
    EXPECT_EQ(offset.x, 3.0f);
    EXPECT_EQ(offset.y, 4.0f);
    EXPECT_EQ(scale.x, 2.0f);
    EXPECT_EQ(scale.y, 0.5f);
    EXPECT_EQ(size.x, 10.0f);
    EXPECT_EQ(size.y, 20.0f);
}

// Each call's result where it differs from a plain 1.
TEST_F(RenderableApi, FailuresGiveEachFunctionsFailureValue) {
    const TeskUiMeshVertex vertices[3] = {};
    const uint16_t inRange[3] = {0, 1, 2};
    const uint16_t beyond[3] = {0, 1, 3};
    const std::vector<TeskUiMeshVertex> tooMany(65537);
    const TeskUiAnimationFrame frame{};
    int32_t index = -1;
    TeskUiPoint untouched{7.0f, 7.0f};
    struct Case {
        std::string call;
        int result;
        int expected;
    };
    const std::vector<Case> cases{
        {"layer of an unknown handle", vorel_renderable_set_layer(unknown, 1), 0},
        {"size of an unknown handle", vorel_renderable_get_size(unknown, &untouched), 0},
        {"offset into null", vorel_renderable_get_offset(sprite, nullptr), 0},
        {"sprite frame of a polyline", vorel_renderable_set_sprite_frame(polyline, 0), 0},
        {"particles of a sprite", vorel_renderable_start_particles(sprite), 0},
        {"points of a sprite", vorel_renderable_set_polyline_points(sprite, nullptr, 0), -1},
        {"points of an unknown handle", vorel_renderable_set_polyline_points(unknown, nullptr, 0),
         -1},
        {"null points with a count", vorel_renderable_set_polyline_points(polyline, nullptr, 2),
         -1},
        {"no points", vorel_renderable_set_polyline_points(polyline, nullptr, 0), 1},
        {"mesh of a sprite", vorel_renderable_set_mesh_geometry(sprite, vertices, 3, nullptr, 0),
         -1},
        {"null vertices", vorel_renderable_set_mesh_geometry(mesh, nullptr, 0, nullptr, 0), -1},
        {"vertices without indices",
         vorel_renderable_set_mesh_geometry(mesh, vertices, 3, nullptr, 0), 1},
        {"indices in range", vorel_renderable_set_mesh_geometry(mesh, vertices, 3, inRange, 3), 1},
        {"an index beyond the vertices",
         vorel_renderable_set_mesh_geometry(mesh, vertices, 3, beyond, 3), -1},
        {"more vertices than indices reach",
         vorel_renderable_set_mesh_geometry(mesh, tooMany.data(), tooMany.size(), nullptr, 0), -1},
        {"no animation frames", vorel_renderable_create_animation(sprite, &frame, 0, &index), 1},
        {"an animation index outside the list", vorel_renderable_start_animation(sprite, 5, 1.0),
         1},
        {"animation into null", vorel_renderable_create_animation(sprite, &frame, 1, nullptr), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.call;
    }
    EXPECT_EQ(index, 0);
    EXPECT_EQ(untouched.x, 7.0f);
}

TEST_F(RenderableApi, HandlesServeOnlyTheProcessThreadUnderTheirScope) {
    int otherScope = 0;
    vorel_renderable_set_thread_scope(&otherScope);
    EXPECT_EQ(vorel_renderable_set_layer(sprite, 1), 0);
    vorel_renderable_set_thread_scope(&scope);

    int fromOtherThread = -1;
    std::thread([&] {
        vorel_renderable_set_thread_scope(&scope);
        fromOtherThread = vorel_renderable_set_layer(sprite, 1);
    }).join();
    EXPECT_EQ(fromOtherThread, 0);
    EXPECT_EQ(errors(),
              std::vector<std::string>{"Presentation API called outside the process thread"});
}

} // namespace

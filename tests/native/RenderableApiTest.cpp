/*
 * Checks the C functions that act on renderables by handle, called from the fixture's process
 * thread. Constructing the fixture sets a thread scope and then registers a sprite, polyline,
 * mesh, text and tile map under it, so a test starts with live handles and one number that was
 * never given out. The tests read values back through the same handles, compare each call's result
 * with its expected code, and then change the scope or the thread to see the handles refused. The
 * scope must be set before the first registration, and it is cleared when the fixture goes.
 */
#include "UiApiFixture.h"
#include "native/vorel_renderable.h"
#include "scene/Polyline.h"
#include "scene/Sprite.h"
#include "scene/Text.h"
#include "scene/TileMap.h"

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
    // Runs before the base fixture is torn down. The scope's address is the key of the
    // registrations, so both they and the thread's setting have to go before that address can be
    // reused by the next test.
    ~RenderableApi() override {
        vorel_renderable_clear_scope(&scope);
        vorel_renderable_clear_thread_scope();
    }

    // Registration takes a pointer to a shared pointer. The local one ends on return, so from then
    // on the registry's own share is what keeps the renderable alive for the tests.
    uint32_t add(std::shared_ptr<Vorel::Renderable> renderable) {
        const VorelRenderableRef held = std::move(renderable);
        return vorel_renderable_register(&held);
    }

    // Only the address is used, as an identity for the scope; the value is never read.
    int scope = 0;
    // Set before the renderables below are registered.
    const int scopeSet = (vorel_renderable_set_thread_scope(&scope), 0);
    // Members are initialised in the order they are declared, so the comma expression above has
    // already run. Moving a handle above it would register without a scope, which gives 0.
    const uint32_t sprite = add(std::make_shared<Vorel::Sprite>());
    const uint32_t polyline = add(std::make_shared<Vorel::Polyline>(
        1.0f, glm::vec4(1.0f), Vorel::Polyline::WidthSpace::Local));
    const uint32_t mesh = add(std::make_shared<Vorel::Renderable>(Vorel::Renderable::Type::Mesh));
    const uint32_t text = add(std::make_shared<Vorel::Text>());
    const uint32_t tiles = add(std::make_shared<Vorel::TileMap>());
    const uint32_t unknown = 0xfffffff0u;
};

// The size comes from the sprite's frame and leaves the scale out: a 10 x 20 frame under a scale
// of 2 and 0.5 still reads 10 x 20, not 20 x 10.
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
    // Three vertices allow the indices 0 to 2, so the 3 in the second index list is the first one
    // out of range.
    const TeskUiMeshVertex vertices[3] = {};
    const uint16_t inRange[3] = {0, 1, 2};
    const uint16_t beyond[3] = {0, 1, 3};
    // A 16-bit index reaches 0 to 65,535, which is 65,536 vertices; this is one more.
    const std::vector<TeskUiMeshVertex> tooMany(65537);
    const TeskUiAnimationFrame frame{};
    int32_t index = -1;
    // The starting values here and below differ from what the calls should leave, so the checks
    // after the loop can tell a written result from an untouched one.
    TeskUiPoint untouched{7.0f, 7.0f};
    TeskUiTextMetrics metrics{};
    size_t areas = 9;
    size_t tileCount = 0;
    uint16_t tile = 7;
    struct Case {
        std::string call;
        int result;
        int expected;
    };
    // A braced list is evaluated from first to last, so the calls run here, in order, and later
    // rows depend on earlier ones. The creation without frames still makes animation 0, which the
    // end callback row then finds. Index 1 is refused after the creation into null, so that
    // failure added no animation. Failure values differ by function: geometry and points give -1,
    // most others 0, while starting an animation outside the list still gives 1.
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
        {"keys of an animation outside the list",
         vorel_renderable_update_animation(sprite, 3, &frame, 1, 0.0), 0},
        {"no keys", vorel_renderable_update_animation(sprite, 0, &frame, 0, 0.0), 0},
        {"end of an animation outside the list",
         vorel_renderable_set_on_animation_end(sprite, 1, nullptr, nullptr), 0},
        {"no end callback", vorel_renderable_set_on_animation_end(sprite, 0, nullptr, nullptr), 1},
        {"text size 0", vorel_renderable_set_text_size(text, 0), 0},
        {"text size 1,025", vorel_renderable_set_text_size(text, 1025), 0},
        {"text size 1,024", vorel_renderable_set_text_size(text, 1024), 1},
        {"null text", vorel_renderable_set_text_string(text, nullptr), 0},
        {"string of a sprite", vorel_renderable_set_text_string(sprite, "a"), 0},
        {"justification 5", vorel_renderable_set_text_justify(text, 5), 1},
        {"measuring a text without a font", vorel_renderable_measure_text(text, &metrics), 0},
        {"colour area into null",
         vorel_renderable_add_text_colour_area(text, 0, 1, nullptr, TeskUiVec4{}), 0},
        {"colour areas counted only",
         vorel_renderable_list_text_colour_areas(text, nullptr, 0, &areas), 1},
        {"a font for an unknown window",
         vorel_renderable_set_text_font(text, unknownWindow, "Sans"), 0},
        {"tile of a text", vorel_renderable_tile_set(text, 1, TeskUiPoint{}), 0},
        {"tiles into null", vorel_renderable_tile_get_map_data(tiles, nullptr, &tileCount), 0},
        {"no tiles", vorel_renderable_tile_set_map_data(tiles, nullptr, 0), 1},
        {"null tiles with a count", vorel_renderable_tile_set_map_data(tiles, nullptr, 2), 0},
        {"a tile outside the map", vorel_renderable_tile_get(tiles, &tile, TeskUiPoint{9, 9}), 1},
    };
    // The calls have already been made; this only compares, so one wrong result does not hide the
    // others.
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.call;
    }
    // Set by the creation without frames; the later creation had nowhere to write its index.
    EXPECT_EQ(index, 0);
    // A refused size query leaves the caller's point as it was.
    EXPECT_EQ(untouched.x, 7.0f);
    // Counting works without a buffer: null with room for 0 areas still overwrites the 9.
    EXPECT_EQ(areas, 0u);
    // Reading outside the map succeeds and gives tile 0 in place of the 7.
    EXPECT_EQ(tile, 0u);
}

// Two separate conditions guard a handle. Under another scope on the right thread it is simply not
// found; under the right scope on another thread the call is refused and reported.
TEST_F(RenderableApi, HandlesServeOnlyTheProcessThreadUnderTheirScope) {
    int otherScope = 0;
    vorel_renderable_set_thread_scope(&otherScope);
    EXPECT_EQ(vorel_renderable_set_layer(sprite, 1), 0);
    vorel_renderable_set_thread_scope(&scope);

    // Starts at -1 so that the 0 below must have come from the call.
    int fromOtherThread = -1;
    // The scope belongs to a thread, so the new thread sets the same one itself; what is left to
    // refuse the call is the thread. Joining before the check makes the captured result readable
    // here.
    std::thread([&] {
        vorel_renderable_set_thread_scope(&scope);
        fromOtherThread = vorel_renderable_set_layer(sprite, 1);
    }).join();
    EXPECT_EQ(fromOtherThread, 0);
    // Exactly one message: the scope mismatch above was refused without a report.
    EXPECT_EQ(errors(),
              std::vector<std::string>{"Presentation API called outside the process thread"});
}

} // namespace

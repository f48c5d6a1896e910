/*
 * Calls the C functions that give an element something to draw, then looks at the C++ object they
 * leave in the element's renderable. A test creates an element in window 1, picks a kind for it,
 * changes it through that kind's own functions and compares both the results and the stored
 * values. Success is 1 and refusal is 0, except that the mesh function refuses with -1. The
 * windows have no renderer and no frame is drawn, so a test that needs layout runs it itself.
 */
#include "UiApiFixture.h"

#include "scene/Box.h"
#include "scene/Circle.h"
#include "scene/Panel.h"
#include "scene/Polyline.h"
#include "scene/Sprite.h"

#include <cmath>
#include <string>
#include <vector>

namespace UiApiTest {
namespace {

const TeskUiVec4 red{1, 0, 0, 1};
const float noRadii[4] = {0, 0, 0, 0};
const int32_t corners[4] = {4, 4, 4, 4};

class UiApiAppearance : public UiApiFixture {
protected:
    // Gives null when the element holds another kind, so call it only after setting that kind.
    template <typename Kind>
    Kind* renderableOf(int32_t element) {
        return dynamic_cast<Kind*>(at(element).renderable.get());
    }
    TeskUiPoint sizeOf(int32_t element) {
        // Starts at -1 so that a call which returns 1 without writing the size cannot pass for an
        // empty one.
        TeskUiPoint size{-1, -1};
        EXPECT_EQ(tesk_ui_get_renderable_size(window, element, &size), 1);
        return size;
    }
};

TEST_F(UiApiAppearance, PanelModesChooseTheirKind) {
    const int32_t element = create();
    // One element takes the modes in turn, so each call has to override the one before. Modes 3
    // and -1 are accepted like 0 and end up Stretched instead of being refused.
    for (const auto& [mode, type] : std::vector<std::pair<int32_t, Vorel::Panel::Type>>{
             {0, Vorel::Panel::Type::Stretched}, {3, Vorel::Panel::Type::Stretched},
             {-1, Vorel::Panel::Type::Stretched}, {1, Vorel::Panel::Type::Sliced},
             {2, Vorel::Panel::Type::Cover}}) {
        ASSERT_EQ(tesk_ui_set_renderable_panel(window, element, mode), 1);
        EXPECT_EQ(renderableOf<Vorel::Panel>(element)->getPanelType(), type) << mode;
    }
}

// Rectangles are normalised; the queries prepare, so sizes hold at once.
TEST_F(UiApiAppearance, ShapesTakeNormalisedRectangles) {
    const int32_t ordered = create();
    const int32_t swapped = create();
    const int32_t broken = create();
    // Only the two corners are filled in, and they settle the size: 40 - 10 = 30 wide and 60 - 20
    // = 40 high, whichever corner comes first.
    tesk_ui_set_renderable_box(window, ordered, {{10, 20}, {40, 60}, {}, {}}, noRadii, corners, red, 0, 0);
    tesk_ui_set_renderable_box(window, swapped, {{40, 60}, {10, 20}, {}, {}}, noRadii, corners, red, 0, 0);
    // A corner with a NaN in it is dropped whole: (NaN, 5) becomes (0, 0), not (0, 5), while the
    // good corner (8, 6) stays.
    tesk_ui_set_renderable_circle(window, broken, {{std::nanf(""), 5}, {8, 6}, {}, {}}, red, 16, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(sizeOf(ordered).x, 30);
    EXPECT_EQ(sizeOf(swapped).y, 40);
    EXPECT_EQ(renderableOf<Vorel::Box>(swapped)->getRect().min, Point(10, 20));
    EXPECT_EQ(renderableOf<Vorel::Circle>(broken)->getRect().min, Point(0, 0));
    EXPECT_EQ(renderableOf<Vorel::Circle>(broken)->getRect().max, Point(8, 6));
    EXPECT_EQ(tesk_ui_set_renderable_box(window, ordered, {}, nullptr, corners, red, 0, 0), 0);
}

TEST_F(UiApiAppearance, ChangesNeedTheirKind) {
    const int32_t element = create();
    tesk_ui_set_renderable_box(window, element, {{0, 0}, {10, 10}, {}, {}}, noRadii, corners, red, 0, 0);
    EXPECT_EQ(tesk_ui_set_circle_colour(window, element, red), 0);
    EXPECT_EQ(tesk_ui_set_panel_colour(window, element, red), 0);
    EXPECT_EQ(tesk_ui_add_sprite_frame(window, element, {}), 0);
    EXPECT_EQ(tesk_ui_set_box_colour(window, element, {0, 1, 0, 1}), 1);
    EXPECT_EQ(renderableOf<Vorel::Box>(element)->getColor(), glm::vec4(0, 1, 0, 1));

    // The same element now swaps its box for a circle. The circle functions then change it in
    // place: the resolution goes from 16 to 40, and the new rectangle shows in the size.
    tesk_ui_set_renderable_circle(window, element, {{0, 0}, {10, 10}, {}, {}}, red, 16, 1, 2, 1, 90, 0, 0);
    EXPECT_EQ(renderableOf<Vorel::Circle>(element)->getInset(), 2);
    EXPECT_EQ(tesk_ui_set_circle_resolution(window, element, 40), 1);
    EXPECT_EQ(tesk_ui_set_circle_rect(window, element, {{0, 0}, {20, 4}, {}, {}}), 1);
    EXPECT_EQ(renderableOf<Vorel::Circle>(element)->getResolution(), 40);
    EXPECT_EQ(sizeOf(element).x, 20);
}

TEST_F(UiApiAppearance, SpriteFramesTakeMissingSizesFromEachOther) {
    struct Case {
        std::string name;
        TeskUiSpriteFrame given;
        Point size;
        AABB textureRect;
        glm::vec4 colour;
    };
    // An empty size is taken from the rectangle, 42 - 10 = 32 by 26 - 10 = 16. A rectangle without
    // width, (5, 5) to (5, 9), is replaced by one of the given size at (0, 0). When both are given
    // both are kept, even 3 by 3 against 20 by 10. The number after the rectangle says whether the
    // colour counts: with 0 the given red is ignored and white is stored.
    const std::vector<Case> cases{
        {"size from the rectangle", {{0, 0}, {}, {{10, 10}, {42, 26}, {}, {}}, 0, red},
         {32, 16}, AABB({10, 10}, {42, 26}), glm::vec4(1)},
        {"rectangle from the size", {{8, 4}, {}, {{5, 5}, {5, 9}, {}, {}}, 1, red},
         {8, 4}, AABB({0, 0}, {8, 4}), glm::vec4(1, 0, 0, 1)},
        {"both empty", {{0, 0}, {}, {}, 0, red}, {0, 0}, AABB({0, 0}, {0, 0}), glm::vec4(1)},
        {"both given, corners swapped", {{3, 3}, {1, 1}, {{20, 20}, {0, 10}, {}, {}}, 0, red},
         {3, 3}, AABB({0, 10}, {20, 20}), glm::vec4(1)},
    };
    const int32_t element = create();
    ASSERT_EQ(tesk_ui_set_renderable_sprite(window, element), 1);
    for (const Case& each : cases) {
        ASSERT_EQ(tesk_ui_add_sprite_frame(window, element, each.given), 1) << each.name;
        // Frames are appended to the one sprite, so the last is the one just added; the count
        // after the loop shows that none replaced another.
        const Vorel::SpriteFrame& added = renderableOf<Vorel::Sprite>(element)->frames().back();
        EXPECT_EQ(added.size, each.size) << each.name;
        EXPECT_EQ(added.textureRect.min, each.textureRect.min) << each.name;
        EXPECT_EQ(added.textureRect.max, each.textureRect.max) << each.name;
        EXPECT_EQ(added.colour, each.colour) << each.name;
    }
    EXPECT_EQ(renderableOf<Vorel::Sprite>(element)->frames().size(), cases.size());
}

TEST_F(UiApiAppearance, PanelFrameReplacesAllFramesAndKeepsItsSize) {
    const int32_t element = create();
    tesk_ui_set_renderable_panel(window, element, 0);
    for (int i = 0; i < 3; ++i) {
        renderableOf<Vorel::Panel>(element)->addFrame({});
    }
    // The size (0, 7) is kept as given, its zero width not filled from the 4 by 4 rectangle. The
    // origin has a NaN, so it becomes (0, 0) as a whole.
    ASSERT_EQ(tesk_ui_set_panel_frame(window, element, {{0, 7}, {std::nanf(""), 1}, {{0, 0}, {4, 4}, {}, {}}, 0, {}}), 1);
    const auto& frames = renderableOf<Vorel::Panel>(element)->frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size, Point(0, 7));
    EXPECT_EQ(frames[0].origin, Point(0, 0));
}

TEST_F(UiApiAppearance, PolylinePointsKeepTheirOwnStyle) {
    const int32_t element = create();
    // Null points are refused with a count of 2 but accepted with a count of 0, which gives an
    // empty line.
    EXPECT_EQ(tesk_ui_set_renderable_polyline(window, element, 1, nullptr, 2, 1, red), 0);
    EXPECT_EQ(tesk_ui_set_renderable_polyline(window, element, 1, nullptr, 0, 1, red), 1);
    EXPECT_TRUE(renderableOf<Vorel::Polyline>(element)->snapshot().points.empty());

    // The first point gives a width and no colour, the second a colour and no width, so its 9 is
    // ignored. What a point does not give stays empty and is not filled from the line's own width
    // 2 or red.
    const TeskUiPolylinePoint points[2] = {{{std::nanf(""), 4}, 1, 1, 3, 0, {}},
                                           {{5, 6}, 7, 0, 9, 1, {0, 0, 1, 1}}};
    ASSERT_EQ(tesk_ui_set_renderable_polyline(window, element, 0, points, 2, 2, red), 1);
    const auto snapshot = renderableOf<Vorel::Polyline>(element)->snapshot();
    ASSERT_EQ(snapshot.points.size(), 2u);
    EXPECT_EQ(snapshot.points[0].position, Point(0, 0));
    EXPECT_EQ(snapshot.points[0].space, 1);
    EXPECT_EQ(snapshot.points[0].width, 3.0f);
    EXPECT_FALSE(snapshot.points[0].colour);
    EXPECT_EQ(snapshot.points[1].space, 0);
    EXPECT_FALSE(snapshot.points[1].width);
    EXPECT_EQ(snapshot.points[1].colour, glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(renderableOf<Vorel::Polyline>(element)->getWidthSpace(), Vorel::Polyline::WidthSpace::Local);
}

// Indices that reach past the vertices would make the GPU read past the mesh.
TEST_F(UiApiAppearance, MeshGeometryIsChecked) {
    const int32_t mesh = create();
    const int32_t box = create();
    tesk_ui_set_renderable_mesh(window, mesh);
    tesk_ui_set_renderable_box(window, box, {}, noRadii, corners, red, 0, 0);
    const std::vector<TeskUiMeshVertex> three(3);
    // A 16-bit index reaches vertices 0 to 65535, so 65536 is the largest usable count and this is
    // one more.
    const std::vector<TeskUiMeshVertex> tooMany(65537);
    const uint16_t inside[3] = {0, 1, 2};
    const uint16_t past[3] = {0, 1, 3};
    struct Case {
        std::string name;
        int32_t element;
        const TeskUiMeshVertex* vertices;
        size_t vertexCount;
        const uint16_t* indices;
        size_t indexCount;
        int result;
    };
    // The two accepted cases come first. The refused ones after them must leave the mesh alone, so
    // that the second case, three vertices and no indices, is what remains after the loop.
    const std::vector<Case> cases{
        {"a triangle", mesh, three.data(), 3, inside, 3, 1},
        {"vertices without indices", mesh, three.data(), 3, nullptr, 0, 1},
        {"an index past the vertices", mesh, three.data(), 3, past, 3, -1},
        {"more vertices than indices reach", mesh, tooMany.data(), tooMany.size(), nullptr, 0, -1},
        {"no vertices", mesh, nullptr, 0, nullptr, 0, -1},
        {"null indices with a count", mesh, three.data(), 3, nullptr, 3, -1},
        {"not a mesh", box, three.data(), 3, inside, 3, -1},
        {"no element", 99, three.data(), 3, inside, 3, -1},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(tesk_ui_set_mesh_geometry(window, each.element, each.vertices, each.vertexCount, each.indices,
                                            each.indexCount),
                  each.result)
            << each.name;
    }
    const auto model = at(mesh).renderable->acquireModel();
    EXPECT_EQ(model->vertices.size(), 3u) << "the last accepted mesh";
    EXPECT_TRUE(model->indices.empty());
}

TEST_F(UiApiAppearance, ElementFrameIsTheLastLayoutsBox) {
    const int32_t element = create();
    tesk_ui_attach(window, createRoot(), element);
    tesk_ui_set_layout_absolute_aabb(window, element, {{10, 10}, {30, 50}, {}, {}});
    TeskUiAabb frame{};
    // Succeeds before any layout but reports an empty box: unlike the renderable size, this query
    // does not prepare anything itself.
    ASSERT_EQ(tesk_ui_get_element_frame(window, element, &frame), 1);
    EXPECT_EQ(frame.size.x, 0) << "no layout yet";
    ui().performLayout();
    ASSERT_EQ(tesk_ui_get_element_frame(window, element, &frame), 1);
    EXPECT_EQ(frame.size.x, 20);
    EXPECT_EQ(frame.centre.y, 30);
    EXPECT_EQ(tesk_ui_get_element_frame(window, element, nullptr), 0);
}

// A window without a renderer has no texture or shader pool.
TEST_F(UiApiAppearance, TexturesAndShadersNeedTheWindowsRenderer) {
    const int32_t element = create();
    EXPECT_EQ(tesk_ui_set_texture(window, element, "images/x.png"), 0);
    EXPECT_EQ(tesk_ui_clear_texture(window, element), 0);
    EXPECT_EQ(tesk_ui_set_shader_paths(window, element, "a.vert", "a.frag", 0), 0);
    EXPECT_EQ(tesk_ui_set_shader_params(window, red, red), 0);
    // Parameters for a single element sit in its renderable, which a new element already has, so
    // they need no renderer.
    EXPECT_EQ(tesk_ui_set_element_shader_params(window, element, red, red), 1);
    EXPECT_TRUE(at(element).renderable->shaderParametersActive());
    EXPECT_EQ(tesk_ui_clear_shader(window, element), 1);
    EXPECT_TRUE(errors().empty());
}

} // namespace
} // namespace UiApiTest

/*
 * Draws boxes, text, sprites and other shapes through the renderer and checks the captured pixels.
 * A case renders into target_, which wraps an open pass, and captureFrame then gives the pixels;
 * another frame needs a new pass put into target_ first. Some cases probe for known colours,
 * others draw the same thing in two ways and demand equal pixels, which leaves no room for a
 * tolerance to hide a difference. Comparisons of that kind also check that something was drawn,
 * since two empty frames would match.
 */
#include "FrameFixture.h"

#include "renderer/CoordinateTransform.h"
#include "renderer/EmbeddedShaders.h"
#include "renderer/Font.h"
#include "renderer/ShaderPool.h"
#include "renderer/TexturePool.h"
#include "scene/Box.h"
#include "scene/Circle.h"
#include "scene/Panel.h"
#include "scene/Polyline.h"
#include "scene/RendererDrawTarget.h"
#include "scene/Sprite.h"
#include "scene/Text.h"
#include "tests/renderer/SpirvSamples.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TeskTest {
namespace {

const glm::vec4 red(1, 0, 0, 1);
const glm::vec4 green(0, 1, 0, 1);
const glm::vec4 blue(0, 0, 1, 1);

struct Probe {
    int x, y;
    Pixel expected;
};

// Renderables drawn through a window's renderer on a black background.
class ShapePixelsTest : public FrameFixture {
protected:
    // The renderer has to be up before a pass can begin. With the pass opened here, a case of one
    // frame can draw straight away.
    void SetUp() override {
        bringUpOverBlack();
        target_.emplace(beginPass());
    }
    // The identity matrix leaves a shape where its own position and bounds put it, in logical
    // pixels.
    void render(Vorel::Renderable& renderable) { renderable.render(*target_, glm::mat4(1.0f)); }
    // The texture is one row high, so rgba holds four bytes for each unit of width: 16 for a width
    // of 4. The key is what links creation and lookup, so textures used together need different
    // keys.
    vk::TextureHandle texture(const std::string& key, const std::vector<std::uint8_t>& rgba,
                              int width) {
        renderer_->texturePool->create_from_rgba(key, rgba.data(), width, 1, false,
                                                 vkr::TextureSemantic::Colour);
        return renderer_->texturePool->handle(key);
    }
    // The built-in programs as a shader of a renderable's own: drawn through
    // it, a renderable keeps the colours painted into its vertices.
    vk::ShaderHandle ownShader() {
        // The paths are keys into the test's own store, and the bytes have to be there before load
        // asks for them.
        store_.files["/own.vert.spv"] = programBytes(Vorel::EmbeddedShaders::vertex_spv);
        store_.files["/own.frag.spv"] = programBytes(Vorel::EmbeddedShaders::fragment_spv);
        return renderer_->shader_pool->load("/own.vert.spv", "/own.frag.spv",
                                            vkr::BlendMode::Premultiplied);
    }

    // Optional because there is no pass to wrap until SetUp has run; emplace replaces it for each
    // further frame.
    std::optional<Vorel::RendererDrawTarget> target_;
};

TEST_F(ShapePixelsTest, ShapesShowTheirColoursInsideAndNothingOutside) {
    // With a radius of 20 the first corner's arc is centred on (40, 40). The probe at (22, 22)
    // lies about 25.5 away and stays black, while (22, 60) is on the straight edge and red.
    Vorel::Box box(AABB(Point(20, 20), Point(120, 100)), 20.0f, 8, red);
    // The centre is (190, 60) and the radius 40: the probe at (153, 60) is 37 away and green, the
    // one at (155, 25) about 49 away and black.
    Vorel::Circle circle(AABB(Point(150, 20), Point(230, 100)), green, 64);
    Vorel::Panel panel(Vorel::Panel::Type::Stretched);
    // Two texels of each colour keep the probes clear of blending. The red half spans x = 20 to 70
    // and the blue one 70 to 120, so 45 and 95 lie midway, between texels of the same colour.
    panel.setTexture(texture("red-blue",
                             {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255}, 4));
    // The first preparation makes the frame that the element's bounds size.
    panel.prepare();
    panel.onElementBoundsChanged(AABB(Point(0, 0), Point(100, 60)));
    panel.setPosition(Point(20, 130));
    Vorel::Sprite sprite;
    sprite.setTexture(texture("green", {0, 255, 0, 255}, 1));
    // One frame of 40 by 40 that shows the whole texture. Placed at (150, 130) it ends at (190,
    // 170), so 187 is inside and 192 outside.
    sprite.frames().push_back({Point(40, 40), Point(), AABB(Point(0, 0), Point(1, 1)), glm::vec4(1)});
    sprite.setPosition(Point(150, 130));
    // The line runs along y = 200 from x = 220 to 300. The probes at 203 and 208 bound how far it
    // reaches below that, and the one at 305 shows that it stops near its end point.
    Vorel::Polyline polyline(10, blue, Vorel::Polyline::WidthSpace::Local);
    polyline.setPoints({{Point(220, 200), 0, std::nullopt, std::nullopt},
                        {Point(300, 200), 0, std::nullopt, std::nullopt}});
    for (Vorel::Renderable* renderable :
         std::initializer_list<Vorel::Renderable*>{&box, &circle, &panel, &sprite, &polyline})
        render(*renderable);
    const CapturedFrame frame = captureFrame();
    const Probe probes[] = {
        // The box, its straight edges and its rounded corners.
        {70, 60, redPixel},
        {22, 60, redPixel},
        {70, 22, redPixel},
        {22, 22, blackPixel},
        {117, 97, blackPixel},
        // The circle and the corners of its square.
        {190, 60, greenPixel},
        {153, 60, greenPixel},
        {155, 25, blackPixel},
        {226, 96, blackPixel},
        // The panel stretches its texture, red then blue, over its bounds.
        {45, 160, redPixel},
        {95, 160, bluePixel},
        {125, 160, blackPixel},
        // The sprite's frame.
        {152, 132, greenPixel},
        {187, 167, greenPixel},
        {192, 150, blackPixel},
        // The polyline, five wide.
        {260, 200, bluePixel},
        {260, 203, bluePixel},
        {260, 208, blackPixel},
        {305, 200, blackPixel},
    };
    for (const Probe& probe : probes)
        EXPECT_TRUE(pixelNear(frame.at(probe.x, probe.y), probe.expected))
            << probe.x << ", " << probe.y;
}

// Pixels of the frame inside a rectangle of logical pixels that match.
int countPixels(const CapturedFrame& frame, const AABB& box,
                const std::function<bool(const Pixel&)>& matches) {
    // Bounds are cut to whole numbers and the far edges left out: 10 to 300 covers x = 10 to 299,
    // or 290 columns. Nothing is clamped to the frame, so the box has to lie inside it. A box
    // whose maximum is not above its minimum counts as 0.
    int count = 0;
    for (int y = static_cast<int>(box.min.y); y < static_cast<int>(box.max.y); ++y)
        for (int x = static_cast<int>(box.min.x); x < static_cast<int>(box.max.x); ++x)
            count += matches(frame.at(x, y)) ? 1 : 0;
    return count;
}

// The 8-bit level a colour channel from 0 to 1 is given at.
int level(float channel) {
    // Rounds to the nearest level: 0.12 × 255 is 30.6 and gives 31. No sRGB curve is applied,
    // because a colour is expected on screen at the very level it was given.
    return static_cast<int>(std::lround(channel * 255.0f));
}

Pixel levels(const glm::vec4& colour) {
    return {level(colour.r), level(colour.g), level(colour.b), level(colour.a)};
}

// Three colours each go through three ways of drawing: a box, a quad handed directly to the pass,
// and a sprite whose texel holds the colour. A colour converted once too often on one of these
// paths would miss its level by far more than the tolerance of 1.
TEST_F(ShapePixelsTest, AColourDrawsAtTheLevelsItIsGivenInWhateverDrawsIt) {
    // Dark, middle and light levels, one in the sRGB curve's linear toe.
    const glm::vec4 colours[] = {
        {0.12f, 0.12f, 0.24f, 1}, {0.45f, 0.2f, 0.35f, 1}, {0.03f, 0.5f, 0.8f, 1}};
    renderer_->set_clear_color(0.12f, 0.2f, 0.3f, 1);
    // Owns the shapes from the loop that makes them until after the capture.
    std::vector<std::unique_ptr<Vorel::Renderable>> shapes;
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        const glm::vec4& colour = colours[i];
        // Columns start at x = 20, 80 and 140 and are 40 wide, which leaves gaps of 20 between
        // them.
        const float x = 20.0f + 60.0f * static_cast<float>(i);
        shapes.push_back(
            std::make_unique<Vorel::Box>(AABB(Point(x, 20), Point(x + 40, 60)), 0.0f, 1, colour));
        pass().draw(renderer_->getLogicalToNDCTransform(),
                    quad(x, 70, x + 40, 110, {colour.r, colour.g, colour.b, colour.a}), {});
        auto sprite = std::make_unique<Vorel::Sprite>();
        const Pixel texel = levels(colour);
        // The index in the key gives each colour a texture of its own; a shared key could not tell
        // the three apart.
        sprite->setTexture(texture("texel" + std::to_string(i), {texel.begin(), texel.end()}, 1));
        sprite->frames().push_back(
            {Point(40, 40), Point(), AABB(Point(0, 0), Point(1, 1)), glm::vec4(1)});
        sprite->setPosition(Point(x, 120));
        shapes.push_back(std::move(sprite));
    }
    for (const auto& shape : shapes)
        render(*shape);
    const CapturedFrame frame = captureFrame();
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        // The middle of each column: 40, 100 and 160. The rows 40, 90 and 140 then fall in the
        // middle of the box, the quad and the sprite.
        const int x = 40 + 60 * static_cast<int>(i);
        for (const int y : {40, 90, 140})
            EXPECT_TRUE(pixelNear(frame.at(x, y), levels(colours[i]), 1)) << x << ", " << y;
    }
    EXPECT_TRUE(pixelNear(frame.at(300, 200), levels({0.12f, 0.2f, 0.3f, 1}), 1)) << "clear";
}

// A box is drawn once, changed and drawn again beside a quad painted by hand with the colour it
// should now have. The change has to reach a mesh that has already been drawn in its old state.
TEST_F(ShapePixelsTest, AShapeChangedBetweenFramesDrawsAsAMeshPaintedWithItsNewColour) {
    const vk::ShaderHandle own = ownShader();
    const glm::vec4 plum(0.45f, 0.2f, 0.35f, 1);
    const glm::vec4 sky(0.03f, 0.5f, 0.8f, 0.6f);
    const struct {
        const char* name;
        // Before the first frame, and between the two.
        std::function<void(Vorel::Box&)> first;
        std::function<void(Vorel::Box&)> change;
        // What a mesh painted by hand is given to draw the same.
        glm::vec4 painted;
    } cases[] = {
        {"recoloured", {}, [&](Vorel::Box& box) { box.setColor(plum); }, plum},
        {"faded", {}, [](Vorel::Box& box) { box.setInheritedOpacity(0.5f); }, {1, 0, 0, 0.5f}},
        {"both",
         {},
         [&](Vorel::Box& box) {
             box.setColor(sky);
             // The opacity multiplies the colour's own alpha: 0.6 × 0.5 gives the 0.3 that the
             // painted quad is given.
             box.setInheritedOpacity(0.5f);
         },
         {sky.r, sky.g, sky.b, 0.3f}},
        // A shader of its own reads the vertex colours.
        {"own shader",
         {},
         [&](Vorel::Box& box) {
             box.setShader(own);
             box.setColor(sky);
             box.setInheritedOpacity(0.5f);
         },
         {sky.r, sky.g, sky.b, 0.3f}},
        {"own shader dropped",
         [&](Vorel::Box& box) {
             box.setShader(own);
             box.setInheritedOpacity(0.5f);
         },
         [&](Vorel::Box& box) {
             // The opacity set before the first frame is left alone and has to survive, hence plum
             // with an alpha of 0.5.
             box.clearShader();
             box.setColor(plum);
         },
         {plum.r, plum.g, plum.b, 0.5f}},
    };
    for (const auto& c : cases) {
        Vorel::Box box(AABB(Point(20, 20), Point(60, 60)), 0.0f, 1, red);
        // An empty std::function tests as false. Only the last case prepares its box here; the
        // others start out plain red and opaque.
        if (c.first)
            c.first(box);
        target_.emplace(beginPass());
        render(box);
        // The picture itself is not needed. The frame is drawn so that the box goes through the
        // renderer before it changes.
        captureFrame();
        c.change(box);
        target_.emplace(beginPass());
        render(box);
        // Shares the frame and the background with the box, so the same blending applies to both
        // and their centres can be compared exactly.
        pass().draw(renderer_->getLogicalToNDCTransform(),
                    quad(80, 20, 120, 60, {c.painted.r, c.painted.g, c.painted.b, c.painted.a}),
                    {});
        const CapturedFrame frame = captureFrame();
        EXPECT_EQ(frame.at(40, 40), frame.at(100, 40)) << c.name;
        // A box that ignored the change would still be red.
        EXPECT_NE(frame.at(40, 40), redPixel) << c.name;
    }
}

// The renderer keeps the matrix between draws; what a target hands out must
// still follow the render size and the override, whenever they change.
TEST_F(ShapePixelsTest, TheTargetsMatrixFollowsTheRenderSizeAndTheOverride) {
    // This one target serves every step, so a matrix it had stored when it was made would show up
    // as stale.
    const glm::mat4 first = target_->getLogicalToNDCTransform();
    EXPECT_EQ(first, renderer_->getLogicalToNDCTransform());
    const int width = renderer_->render_width;
    const int height = renderer_->render_height;
    const glm::mat4 overridden = glm::scale(glm::mat4(1.0f), glm::vec3(0.25f, 0.5f, 1.0f));
    // The steps change the width, then the height, then switch the override on. The size goes back
    // while the override hides it, so the last step fails if a matrix for the enlarged size is
    // still kept from before.
    const struct {
        int width, height;
        bool override;
    } steps[] = {{width + 37, height, false},
                 {width + 37, height + 11, false},
                 {width + 37, height + 11, true},
                 {width, height, true},
                 {width, height, false}};
    for (const auto& step : steps) {
        renderer_->render_width = step.width;
        renderer_->render_height = step.height;
        renderer_->logical_to_ndc_override = step.override;
        // Set in every step, even with the flag off, so that the flag alone decides whether the
        // matrix is used.
        renderer_->logical_to_ndc_override_matrix = overridden;
        const glm::mat4 expected =
            step.override ? overridden
                          : Vorel::CoordinateTransform::createLogicalToNDCTransform(
                                static_cast<float>(step.width), static_cast<float>(step.height));
        EXPECT_EQ(target_->getLogicalToNDCTransform(), expected)
            << step.width << " x " << step.height << (step.override ? ", overridden" : "");
    }
    EXPECT_EQ(target_->getLogicalToNDCTransform(), first);
}

// The mesh a square-cornered box of corner resolution 1 was once built as,
// from the one it is built as now: every corner's arc, and for a band its
// centres, kept as triangles without area.
void restoreCollapsedTriangles(vkr::Model& mesh, bool band) {
    // Copies, because the mesh's own arrays are cleared and refilled from them below.
    const std::vector<vkr::Vertex> now = mesh.vertices;
    const std::vector<std::uint16_t> nowIndices = mesh.indices;
    mesh.vertices.clear();
    mesh.indices.clear();
    if (band) {
        // Unused centres, then the outer and inner arcs of two points each.
        for (std::size_t k = 0; k < 4; ++k)
            mesh.vertices.push_back(now[2 * k]);
        // The four centres in front move every other vertex up by 4: the outer points now sit at 4
        // to 11 and the inner ones at 12 to 19. The old indices get the same 4 added further down.
        mesh.vertices.insert(mesh.vertices.end(), now.begin(), now.end());
        for (std::uint16_t k = 0; k < 4; ++k) {
            // For k = 1 outer is 6 and inner is 14, which gives the triangles 6, 7, 15 and 6, 15,
            // 14. At a square corner both points of an arc coincide, so neither triangle has any
            // area.
            const auto outer = static_cast<std::uint16_t>(4 + 2 * k);
            const auto inner = static_cast<std::uint16_t>(12 + 2 * k);
            mesh.indices.insert(mesh.indices.end(), {outer, static_cast<std::uint16_t>(outer + 1),
                                                     static_cast<std::uint16_t>(inner + 1), outer,
                                                     static_cast<std::uint16_t>(inner + 1), inner});
        }
        for (const std::uint16_t index : nowIndices)
            mesh.indices.push_back(static_cast<std::uint16_t>(index + 4));
    } else {
        // The corners, then each corner's arc of two points at the corner.
        mesh.vertices = now;
        // Adds two copies of each corner behind the four originals: 4 and 5 repeat corner 0, 6 and
        // 7 corner 1, and so on up to 11.
        for (std::size_t k = 0; k < 4; ++k)
            mesh.vertices.insert(mesh.vertices.end(), 2, now[k]);
        // The first six indices are the two triangles that fill the box. Each of the others names
        // a corner at least twice through its copies: 5, 6, 0 is corner 0, corner 1 and corner 0
        // again.
        mesh.indices = {0, 1, 2, 2, 3, 0, 0, 4, 5, 1, 6,  7,  2, 8, 9, 3,  10, 11,
                        5, 6, 0, 0, 6, 1, 7, 8, 1, 1, 8,  2,  9, 10, 2, 2, 10, 3,
                        11, 4, 3, 3, 4, 0};
    }
    // Both arrays have changed in length and content. Without these flags the renderer could go on
    // drawing from buffers made for the old ones.
    mesh.cacheInvalid = true;
    mesh.indexCacheInvalid = true;
    mesh.cacheDestroy = true;
}

TEST_F(ShapePixelsTest, SquareCornersDrawTheSamePixelsWithoutTrianglesWithoutArea) {
    // Translucency makes double coverage visible: a pixel touched by a second triangle would blend
    // twice and differ.
    const glm::vec4 translucent(0.9f, 0.4f, 0.1f, 0.6f);
    // The shape is turned first, by 0.52 radians or about 30 degrees, and then moved, as glm
    // multiplies each step on the right. The rotated cases therefore use rectangles around the
    // origin.
    const glm::mat4 rotated =
        glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(150.3f, 40.6f, 0.0f)), 0.52f,
                    glm::vec3(0, 0, 1));
    const glm::mat4 scaled =
        glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(7.5f, 3.25f, 0.0f)),
                   glm::vec3(1.73f, 0.81f, 1.0f));
    const struct {
        const char* name;
        AABB rect;
        // Zero fills the box; a value above zero leaves a band along its edges, which has a
        // different mesh and takes the other branch of restoreCollapsedTriangles.
        float inset;
        glm::mat4 transform;
    } cases[] = {
        {"odd size", AABB(Point(21, 17), Point(58, 50)), 0, glm::mat4(1.0f)},
        {"fractional", AABB(Point(20.3f, 17.7f), Point(57.6f, 49.2f)), 0, glm::mat4(1.0f)},
        {"one pixel", AABB(Point(90.5f, 30.25f), Point(91.5f, 31.25f)), 0, glm::mat4(1.0f)},
        {"scaled", AABB(Point(20.3f, 17.7f), Point(57.6f, 49.2f)), 0, scaled},
        {"rotated", AABB(Point(-30.2f, -20.7f), Point(33.1f, 21.9f)), 0, rotated},
        {"border", AABB(Point(20.3f, 17.7f), Point(77.6f, 69.2f)), 3.4f, glm::mat4(1.0f)},
        {"rotated border", AABB(Point(-30.2f, -20.7f), Point(33.1f, 21.9f)), 5, rotated},
        {"scaled border", AABB(Point(21, 17), Point(58, 50)), 1, scaled},
    };
    for (const auto& c : cases) {
        Vorel::Box box(c.rect, 0.0f, 1, translucent);
        Vorel::Box former(c.rect, 0.0f, 1, translucent);
        box.setInset(c.inset);
        former.setInset(c.inset);
        // The mesh has to exist before it can be rewritten, and the inset comes first because it
        // decides the mesh's form. A change that rebuilds the mesh after the rewrite would undo
        // it.
        former.prepare();
        restoreCollapsedTriangles(*former.getModel(), c.inset > 0);
        // Each box gets a frame to itself, so both are drawn at the same place over the same
        // background.
        const auto drawn = [&](Vorel::Box& shape) {
            target_.emplace(beginPass());
            shape.render(*target_, c.transform);
            return captureFrame();
        };
        const CapturedFrame now = drawn(box);
        const CapturedFrame before = drawn(former);
        // Compares the frames byte for byte, with no tolerance, since the extra triangles may not
        // touch a single pixel.
        EXPECT_TRUE(now.pixels == before.pixels) << c.name;
        // Black is three zero channels in four.
        EXPECT_LT(std::count(now.pixels.begin(), now.pixels.end(), 0),
                  static_cast<std::ptrdiff_t>(now.pixels.size() * 3 / 4))
            << c.name << " draws something";
    }
}

// Two equal shapes of more than one colour are drawn with the same fade. One uses the normal path,
// the other a shader of its own that takes its colours from the vertices, and both have to give
// identical pixels.
TEST_F(ShapePixelsTest, AFadingShapeOfSeveralColoursDrawsAsItsTwinWithPaintedVertices) {
    const std::shared_ptr<vkr::Font> font = renderer_->ensure_font("DejaVu Sans");
    ASSERT_NE(font, nullptr);
    const glm::vec4 ink(0.8f, 0.84f, 0.96f, 1);
    const glm::vec4 plum(0.45f, 0.2f, 0.35f, 1);
    const struct {
        const char* name;
        std::function<std::unique_ptr<Vorel::Renderable>()> make;
    } cases[] = {
        {"text",
         [&] {
             auto text = std::make_unique<Vorel::Text>("Sa@", font, 40);
             text->setFillColor(ink);
             text->addColourArea(1, 2, plum);
             // An empty mesh means that the text is not built yet. The loop gives up after five
             // tries, and a text still empty by then fails the count of inked pixels.
             for (int attempt = 0; attempt < 5 && text->getModel()->vertices.empty(); ++attempt)
                 text->prepare();
             return text;
         }},
        {"polyline",
         [&] {
             auto polyline =
                 std::make_unique<Vorel::Polyline>(12, ink, Vorel::Polyline::WidthSpace::Local);
             // Only the middle point brings a colour of its own, which gives the line two colours.
             polyline->setPoints({{Point(0, 10), 0, std::nullopt, std::nullopt},
                                  {Point(80, 60), 0, std::nullopt, plum},
                                  {Point(170, 20), 0, std::nullopt, std::nullopt}});
             return polyline;
         }},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<Vorel::Renderable> carried = c.make();
        const std::unique_ptr<Vorel::Renderable> painted = c.make();
        painted->setShader(ownShader());
        // Each in a frame of its own, at the same place; the first frame's fade changes.
        const auto drawn = [&](Vorel::Renderable& shape, float opacity) {
            shape.setInheritedOpacity(opacity);
            shape.setPosition(Point(20, 20));
            target_.emplace(beginPass());
            render(shape);
            return captureFrame();
        };
        // Drawn once before anything is compared. The loop then covers a fade that stays the same,
        // 0.7 again, and one that changes, to 0.3.
        drawn(*carried, 0.7f);
        for (const float opacity : {0.7f, 0.3f}) {
            const CapturedFrame carriedFrame = drawn(*carried, opacity);
            const CapturedFrame paintedFrame = drawn(*painted, opacity);
            int inked = 0;
            for (int y = 10; y < 100; ++y) {
                for (int x = 10; x < 200; ++x) {
                    // Stops at the first difference; a check that went on could report up to 17100
                    // pixels for a single fault.
                    ASSERT_EQ(carriedFrame.at(x, y), paintedFrame.at(x, y))
                        << c.name << " at " << x << ", " << y << ": " << opacity;
                    inked += carriedFrame.at(x, y) != blackPixel ? 1 : 0;
                }
            }
            EXPECT_GT(inked, 100) << c.name << ": " << opacity;
        }
    }
}

TEST_F(ShapePixelsTest, TheEdgesOfTextBlendBetweenItsColourAndWhatLiesBelow) {
    const std::shared_ptr<vkr::Font> font = renderer_->ensure_font("DejaVu Sans");
    ASSERT_NE(font, nullptr);
    // Light text on a light box, as on a highlighted button.
    const glm::vec4 below(0.54f, 0.71f, 0.98f, 1);
    const glm::vec4 ink(0.8f, 0.84f, 0.96f, 1);
    Vorel::Box box(AABB(Point(10, 10), Point(300, 100)), 0.0f, 1, below);
    Vorel::Text text("2 Sa@", font, 40);
    text.setFillColor(ink);
    text.setPosition(Point(20, 30));
    for (int attempt = 0; attempt < 5 && text.getModel()->vertices.empty(); ++attempt)
        text.prepare();
    render(box);
    render(text);
    const CapturedFrame frame = captureFrame();
    const Pixel low = levels(below);
    const Pixel high = levels(ink);
    // low and high name the two colours, not their order. The ink is brighter in red and green but
    // darker in blue, 0.96 against 0.98, so the bounds are sorted for each channel. Two levels of
    // slack allow for rounding.
    const auto between = [&](const Pixel& p) {
        for (int c = 0; c < 3; ++c)
            if (p[c] < std::min(low[c], high[c]) - 2 || p[c] > std::max(low[c], high[c]) + 2)
                return false;
        return true;
    };
    const AABB area(Point(10, 10), Point(300, 100));
    // Every pixel of the box counts, all 26100, letters included. A single dark or overbright
    // fringe around a glyph fails the case.
    EXPECT_EQ(countPixels(frame, area, between), 290 * 90);
    // A box without text would pass the check above, so enough pixels have to show the ink itself.
    EXPECT_GT(countPixels(frame, area, [&](const Pixel& p) { return pixelNear(p, high, 2); }), 100);
}

// Half strength or less does not count, so the faint edges of a glyph are neither red nor green.
bool isRed(const Pixel& p) {
    return p[0] > 128 && p[1] < 40 && p[2] < 40;
}
bool isGreen(const Pixel& p) {
    return p[1] > 128 && p[0] < 40 && p[2] < 40;
}
bool isWhite(const Pixel& p) {
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}
// One channel just above black is enough, so this also catches faint edges that the other tests
// pass over.
bool isLit(const Pixel& p) {
    return p[0] > 40 || p[1] > 40 || p[2] > 40;
}

// The screen box of quad `index` of the mesh, drawn at `origin`, shrunk so
// that it excludes its neighbours' margins.
AABB quadBox(const vkr::Model& mesh, std::size_t index, const Point& origin) {
    // Vertices 4 × index and 4 × index + 2 are opposite corners, and min and max make their order
    // irrelevant. A quad from x = 10 to 30 gives 12 to 28 before the origin is added. One less
    // than 4 wide gives an inverted box, in which countPixels finds nothing.
    const vkr::Vertex& a = mesh.vertices.at(4 * index);
    const vkr::Vertex& c = mesh.vertices.at(4 * index + 2);
    return AABB(Point(origin.x + std::min(a.x, c.x) + 2, origin.y + std::min(a.y, c.y) + 1),
                Point(origin.x + std::max(a.x, c.x) - 2, origin.y + std::max(a.y, c.y) - 1));
}

TEST_F(ShapePixelsTest, TextShowsItsColourAreasAndItsUnderlineInTheFillColour) {
    const std::shared_ptr<vkr::Font> font = renderer_->ensure_font("DejaVu Sans");
    ASSERT_NE(font, nullptr);
    Vorel::Text text("HH HH", font, 40);
    text.setStyle(Vorel::Text::Underlined);
    // The ranges count characters, the space included, and leave out their end: 0 to 2 is the
    // first word, 2 is the space, and 3 to 5 is the second word.
    text.addColourArea(0, 2, red);
    text.addColourArea(3, 5, green);
    const Point origin(20, 40);
    text.setPosition(origin);
    // A loaded machine can make the atlas upload give up; like the next
    // frame would, prepare again until the text is built.
    for (int attempt = 0; attempt < 5 && text.getModel()->vertices.empty(); ++attempt)
        text.prepare();
    render(text);
    const CapturedFrame frame = captureFrame();
    const vkr::Model& mesh = *text.getModel();
    // Four glyphs (the space has no bitmap), then the underline.
    ASSERT_EQ(mesh.vertices.size(), 5u * 4);
    // Quads and characters part company after the space, which has no quad: quads 0 and 1 are the
    // first word, while quad 2 is character 3.
    for (std::size_t glyph = 0; glyph < 4; ++glyph) {
        const AABB box = quadBox(mesh, glyph, origin);
        const bool first = glyph < 2;
        EXPECT_GT(countPixels(frame, box, first ? isRed : isGreen), 20) << glyph;
        // None of the other area's colour may appear, which would reveal a range that is off by
        // one.
        EXPECT_EQ(countPixels(frame, box, first ? isGreen : isRed), 0) << glyph;
    }
    const AABB underline = quadBox(mesh, 4, origin);
    // Takes back the pixel that quadBox removed above and below, since a thin line could otherwise
    // leave no rows to count. No fill colour was set, so the line is expected in the default
    // white, apart from the red and green of the letters.
    EXPECT_GT(countPixels(frame, AABB(Point(underline.min.x, underline.min.y - 1),
                                      Point(underline.max.x, underline.max.y + 1)),
                          isWhite),
              0);
    // Nothing beside or below the text.
    EXPECT_EQ(countPixels(frame, AABB(Point(underline.max.x + 4, 0), Point(320, 240)), isLit), 0);
    EXPECT_EQ(countPixels(frame, AABB(Point(0, underline.max.y + 4), Point(320, 240)), isLit), 0);
}

} // namespace
} // namespace TeskTest

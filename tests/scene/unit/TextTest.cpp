/*
 * Checks how a text becomes glyph and decoration quads, and when that mesh has to be built again.
 * A fake font supplies the metrics, the atlas and the listener list; setters change the text,
 * prepare() lays it out and publishes a mesh, and getModel() or render() shows the result. The
 * content version and requiresRebuild() tell apart changes that need a new layout, changes that
 * recolour the existing mesh and changes without effect. Carets are queried from the text
 * directly, with or without a build before.
 */
#include "FakeFont.h"
#include "scene/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace Vorel {
namespace {

using test::FakeFont;

// Gathers the four separate channels so that a vertex colour can be compared with a vec4 in one
// expectation.
glm::vec4 colourOf(const vkr::Vertex& vertex) {
    return {vertex.r, vertex.g, vertex.b, vertex.a};
}

// The base mesh of the text as the renderer would draw it next.
const vkr::Model& built(Text& text) {
    // The reference leads into the current mesh. Recolouring shows through it, but a later build
    // may publish another mesh, so call this again after a change of layout.
    text.prepare();
    return *text.getModel();
}

TEST(TextTest, WithoutAFontNothingIsBuiltAndAnEmptyStringBuildsOneLine) {
    const auto font = std::make_shared<FakeFont>();
    Text text;
    text.prepare();
    // No font means no layout at all, hence zero lines, whereas an empty string laid out with a
    // font still counts as one line.
    EXPECT_EQ(text.getLineCount(), 0u);
    text.setFont(font);
    EXPECT_TRUE(built(text).vertices.empty());
    EXPECT_EQ(text.getLineCount(), 1u);
    // The font's listeners are keyed by the text's address, and this one is registered just once.
    EXPECT_EQ(font->listeners.count(&text), 1u);
}

TEST(TextTest, GlyphQuadsCarryTheirAtlasCellsAndAlignToTheInkTop) {
    const auto font = std::make_shared<FakeFont>();
    Text text("ab", font, 30);
    const vkr::Model& mesh = built(text);
    ASSERT_EQ(mesh.vertices.size(), 8u);
    // Corners run top left, top right, bottom right, bottom left; the two triangles share the
    // diagonal from vertex 1 to vertex 3.
    EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6}));
    // 'a' (0x61) sits in cell 1: atlas x 11..17, y 3..13, one pixel larger.
    EXPECT_FLOAT_EQ(mesh.vertices[0].u, 10.0f / 128);
    // The extra pixel on each side gives v from 3 - 1 = 2 to 13 + 1 = 14 on an atlas 64 high.
    EXPECT_FLOAT_EQ(mesh.vertices[0].v, 2.0f / 64);
    EXPECT_FLOAT_EQ(mesh.vertices[2].u, 18.0f / 128);
    EXPECT_FLOAT_EQ(mesh.vertices[2].v, 14.0f / 64);
    // The ink box's top is at 0; x keeps the pen origin.
    EXPECT_FLOAT_EQ(text.getInkBox().min.y, 0.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[0].x, -1.0f);
    // The pen advances 8 for 'a', and the one-pixel margin puts the left edge of 'b' at 8 - 1 = 7.
    EXPECT_FLOAT_EQ(mesh.vertices[4].x, 7.0f);
    EXPECT_EQ(text.getTexture(), font->atlas.get());
}

TEST(TextTest, APageNeverUploadedIsUploadedAtTheFirstDrawAndOneThatFailsDrawsNothing) {
    const auto font = std::make_shared<FakeFont>();
    font->pageOnlyLaidOut = true;
    font->uploadsFail = true;
    Text text("ab", font, 30);
    test::FakeTexture fallback(1, 1);
    test::FakeDrawTarget target;
    // The target gets a usable default texture on purpose: a text that fell back to it would
    // record a draw and fail the test.
    target.defaultTexture = fallback.get();
    text.render(target, glm::mat4(1.0f));
    EXPECT_TRUE(target.draws.empty()) << "never the default texture in place of the glyphs";
    EXPECT_EQ(font->uploads, 1);

    // The failed upload must not settle the matter: the next render tries again, which makes the
    // second upload, and draws in that same call.
    font->uploadsFail = false;
    text.render(target, glm::mat4(1.0f));
    ASSERT_EQ(target.draws.size(), 1u) << "built again and drawn once the page is up";
    EXPECT_EQ(target.draws[0].texture.get(), font->atlas.get());
    EXPECT_EQ(font->uploads, 2);
    text.render(target, glm::mat4(1.0f));
    EXPECT_EQ(font->uploads, 2) << "a page on the device is not uploaded again";
}

TEST(TextTest, GlyphsWithoutABitmapEmitNoQuadButStillAdvance) {
    struct Case {
        std::string string;
        Text::LayoutMode mode;
        // The left edge of each quad: the pen of a drawn glyph, less one pixel.
        std::vector<float> quadLefts;
    };
    // U+E000 is the fake font's missing character; U+0001 has an empty glyph.
    const Case cases[] = {
        {"a\uE000b", Text::LayoutMode::None, {-1.0f, 15.0f}},
        {"a\x01" "b", Text::LayoutMode::None, {-1.0f, 7.0f}},
        {"\uE000\uE000", Text::LayoutMode::None, {}},
        {"a\uE000b", Text::LayoutMode::WordWrap, {-1.0f, 15.0f}},
        {"\uE000 a", Text::LayoutMode::WordWrap, {8.0f}},
    };
    // With this font a letter and U+E000 advance 8, a space 1 and U+0001 nothing. In the first row
    // 'b' starts at pen 16, so its quad starts at 15; in the last row 'a' starts at 8 + 1 = 9, so
    // its quad starts at 8.
    const auto font = std::make_shared<FakeFont>();
    for (const Case& c : cases) {
        Text text(c.string, font, 30);
        text.setLayoutMode(c.mode);
        // At 500 wide no case reaches the edge, so the wrapped rows test skipped glyphs and not
        // line breaks.
        text.setLayoutBounds(AABB(Point(0, 0), Point(500, 100)));
        const vkr::Model& mesh = built(text);
        // This must stop the test on a mismatch, since the loop below indexes the vertices by the
        // expected number of quads.
        ASSERT_EQ(mesh.vertices.size(), 4 * c.quadLefts.size()) << c.string;
        EXPECT_EQ(mesh.indices.size(), 6 * c.quadLefts.size()) << c.string;
        for (std::size_t quad = 0; quad < c.quadLefts.size(); ++quad) {
            EXPECT_FLOAT_EQ(mesh.vertices[4 * quad].x, c.quadLefts[quad])
                << c.string << " quad " << quad;
        }
        // The colour map follows the quads that were emitted.
        text.addColourArea(0, 3, glm::vec4(1, 0, 0, 1));
        // The mesh was fetched before the colour area was added, so the new colour must arrive in
        // the same mesh.
        for (const vkr::Vertex& vertex : mesh.vertices) {
            EXPECT_EQ(colourOf(vertex), glm::vec4(1, 0, 0, 1)) << c.string;
        }
    }
}

TEST(TextTest, JustifyAndMetricsBasisMoveTheAnchor) {
    const auto font = std::make_shared<FakeFont>();
    Text text("ab", font, 30);
    text.setJustify(Text::Justify::Right);
    built(text);
    // Right justification puts the anchor at the right edge, so the ink ends at x = 0 and the
    // glyphs lie at negative x.
    EXPECT_FLOAT_EQ(text.getInkBox().max.x, 0.0f);

    const std::uint64_t version = text.getContentVersion();
    text.setMetricsBasis(Text::MetricsBasis::MetricBox);
    // A change of basis moves the vertices, so it raises the version and asks for a rebuild; the
    // bounds below are read after that build.
    EXPECT_GT(text.getContentVersion(), version);
    EXPECT_TRUE(text.requiresRebuild());
    built(text);
    EXPECT_FALSE(text.requiresRebuild());
    // Metric box: x from 0 to the pen (16), y from the ascender line.
    EXPECT_FLOAT_EQ(text.getLocalBoundsAABB().max.x, 0.0f);
    EXPECT_FLOAT_EQ(text.getLocalBoundsAABB().min.y, 0.0f);
    EXPECT_FLOAT_EQ(text.getLocalBoundsAABB().max.y, 30.0f);
}

TEST(TextTest, DecorationsFollowEveryNonEmptyLine) {
    const auto font = std::make_shared<FakeFont>();
    Text text("ab\n\ncd", font, 30);
    text.setStyle(Text::Underlined | Text::StrikeThrough);
    // The raw value 7 is cast in, and the baseline still stays at 30, as the underline's top at 30
    // + 2 = 32 shows.
    text.setVerticalAlign(static_cast<Text::VerticalAlign>(7));
    const vkr::Model& mesh = built(text);
    // Two glyph lines: two underlines and two strike-throughs, four glyphs.
    // The second line feed follows a line feed and adds nothing.
    EXPECT_EQ(mesh.vertices.size(), 4u * 4 + 4u * 4);
    // After the glyphs of "ab", its underline at baseline 30, offset 2.
    EXPECT_FLOAT_EQ(mesh.vertices[8].y, 32.0f);
    // The underline is one pixel thick, 32 to 33, and runs to x = 16, the pen after two glyphs of
    // 8.
    EXPECT_FLOAT_EQ(mesh.vertices[10].y, 33.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[9].x, 16.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[8].u, 0.0f);
    // Then its strike-through through the middle of 'x'.
    EXPECT_FLOAT_EQ(mesh.vertices[12].y, 27.0f);
    // Two line feeds make three lines: the empty one is counted although it gets no decoration.
    EXPECT_EQ(text.getLineCount(), 3u);
}

TEST(TextTest, ColourAreasColourTheirCharactersButNotDecorations) {
    const auto font = std::make_shared<FakeFont>();
    Text text("abcde", font, 30);
    text.setStyle(Text::Underlined);
    built(text);
    const glm::vec4 red(1, 0, 0, 1);
    const glm::vec4 blue(0, 0, 1, 1);
    // The end index is exclusive: 1 to 3 colours 'b' and 'c', and 'd' at vertex 12 stays white. A
    // range such as 3 to 3 is therefore empty and is refused with id 0.
    const std::uint32_t redArea = text.addColourArea(1, 3, red);
    EXPECT_EQ(text.addColourArea(3, 3, blue), 0u);
    const vkr::Model& mesh = *text.getModel();
    // Five glyph quads, then the underline.
    EXPECT_EQ(colourOf(mesh.vertices[0]), glm::vec4(1.0f));
    EXPECT_EQ(colourOf(mesh.vertices[4]), red);
    EXPECT_EQ(colourOf(mesh.vertices[8]), red);
    EXPECT_EQ(colourOf(mesh.vertices[12]), glm::vec4(1.0f));
    EXPECT_EQ(colourOf(mesh.vertices[20]), glm::vec4(1.0f));
    // Where areas overlap the later one wins, so 'c' turns blue while 'b' stays red. The earlier
    // area is kept underneath: deleting the blue one, which works once, brings the red back.
    const std::uint32_t blueArea = text.addColourArea(2, 4, blue);
    EXPECT_EQ(colourOf(mesh.vertices[4]), red);
    EXPECT_EQ(colourOf(mesh.vertices[8]), blue);
    EXPECT_EQ(text.deleteColourArea(blueArea), 1);
    EXPECT_EQ(text.deleteColourArea(blueArea), 0);
    EXPECT_EQ(colourOf(mesh.vertices[8]), red);
    EXPECT_NE(redArea, blueArea);
}

TEST(TextTest, FillColourChangesRecolourInPlace) {
    const auto font = std::make_shared<FakeFont>();
    Text text("ab", font, 30);
    built(text);
    const std::uint64_t version = text.getContentVersion();
    // White is already the fill colour, so the version must stay as it is.
    text.setFillColor(glm::vec4(1.0f));
    EXPECT_EQ(text.getContentVersion(), version);
    text.setInheritedOpacity(0.5f);
    text.setFillColor(glm::vec4(0, 1, 0, 1));
    // The opacity and the fill colour together raise the version by one, and no layout follows.
    // Vertex 5 then holds the fill alpha times the opacity, 1 * 0.5.
    EXPECT_EQ(text.getContentVersion(), version + 1);
    EXPECT_FALSE(text.requiresRebuild());
    EXPECT_EQ(colourOf(text.getModel()->vertices[5]), glm::vec4(0, 1, 0, 0.5f));
}

TEST(TextTest, FillBoundsWrapInWordWrapMode) {
    const auto font = std::make_shared<FakeFont>();
    Text text("aaa bbb ccc", font, 30);
    text.setLayoutMode(Text::LayoutMode::WordWrap);
    text.onElementBoundsChanged(AABB(Point(0, 0), Point(50, 10)));
    const std::uint64_t version = text.getContentVersion();
    // The same bounds again must count as no change; otherwise each repeated notification would
    // cost a layout.
    text.onElementBoundsChanged(AABB(Point(0, 0), Point(50, 10)));
    EXPECT_EQ(text.getContentVersion(), version);
    built(text);
    // With no layout bounds set, the element's width of 50 does the wrapping: "aaa " on the first
    // line, "bbb ccc" on the second. At 500 the whole string fits on one.
    EXPECT_EQ(text.getLineCount(), 2u);
    text.onElementBoundsChanged(AABB(Point(0, 0), Point(500, 10)));
    built(text);
    EXPECT_EQ(text.getLineCount(), 1u);
}

TEST(TextTest, CaretPositionsInDirectAndWrappedText) {
    const auto font = std::make_shared<FakeFont>();
    Text text("ab\ncd", font, 30);
    // Carets need no build first. Index 2 is the end of "ab" at 2 * 8 = 16; index 4 stands before
    // 'd', one glyph in and one line spacing of 36 down. An index past the end, such as 99, gives
    // the last caret.
    EXPECT_EQ(text.findCharacterPos(2), Point(16, 0));
    EXPECT_EQ(text.findCharacterPos(4), Point(8, 36));
    EXPECT_EQ(text.findCharacterPos(99), Point(16, 36));
    text.setLayoutMode(Text::LayoutMode::WordWrap);
    text.setLayoutBounds(AABB(Point(0, 0), Point(100, 100)));
    // In wrapped text this caret lies on the second baseline, 30 + 36 = 66, where the direct
    // layout above gave 36.
    EXPECT_EQ(text.findCharacterPos(99), Point(16, 66));
    EXPECT_EQ(text.findCharacterPos(0), Point(0, 0));
    EXPECT_EQ(Text().findCharacterPos(3), Point(0, 0));
}

// The carets move with the glyphs, by whatever offset the alignment gives
// them: the first caret keeps its place beside the first glyph's corner.
TEST(TextTest, CaretsMoveWithTheGlyphsByTheAlignment) {
    const auto font = std::make_shared<FakeFont>();
    const struct {
        Text::Justify justify;
        Text::VerticalAlign align;
        Text::MetricsBasis basis;
    } cases[] = {
        {Text::Justify::Left, Text::VerticalAlign::Top, Text::MetricsBasis::MetricBox},
        {Text::Justify::Left, Text::VerticalAlign::Top, Text::MetricsBasis::InkBox},
        {Text::Justify::Centre, Text::VerticalAlign::Centre, Text::MetricsBasis::InkBox},
        {Text::Justify::Right, Text::VerticalAlign::Bottom, Text::MetricsBasis::MetricBox},
    };
    // Holds the offset of the case before. It starts empty, so the first case compares with itself
    // and the later ones with their predecessor.
    std::optional<Point> beside;
    for (const auto& c : cases) {
        Text text("ab", font, 30);
        text.setJustify(c.justify);
        text.setVerticalAlign(c.align);
        text.setMetricsBasis(c.basis);
        const vkr::Vertex& corner = built(text).vertices.at(0);
        // The caret is read after built(), so that it is compared with a corner from the same
        // alignment.
        const Point offset = text.findCharacterPos(0) - Point(corner.x, corner.y);
        EXPECT_EQ(offset, beside.value_or(offset)) << static_cast<int>(c.justify);
        beside = offset;
    }
}

// The carets are kept between queries: each case's carets, asked for before
// and after the change, are those of a new text made with the change.
TEST(TextTest, KeptCaretsFollowEveryChangeThatMovesThem) {
    const auto font = std::make_shared<FakeFont>();
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing, and it lets the
        // same change run on both texts.
        void (*change)(Text&);
    } cases[] = {
        {"string", [](Text& text) { text.setString("abc d\nef"); }},
        {"size", [](Text& text) { text.setCharacterSize(40); }},
        {"letter spacing", [](Text& text) { text.setLetterSpacing(2.0f); }},
        {"style", [](Text& text) { text.setStyle(Text::Bold); }},
        {"wrap box",
         [](Text& text) {
             text.setLayoutMode(Text::LayoutMode::WordWrap);
             text.setLayoutBounds(AABB(Point(0, 0), Point(20, 100)));
         }},
        {"element bounds",
         [](Text& text) {
             text.setLayoutMode(Text::LayoutMode::WordWrap);
             text.onElementBoundsChanged(AABB(Point(0, 0), Point(20, 100)));
         }},
    };
    for (const auto& c : cases) {
        Text kept("ab cd\nef", font, 30);
        // This query is what makes the text keep its carets; without it the comparison below would
        // test a first computation.
        const std::vector<Point> before = kept.caretPositions();
        c.change(kept);
        Text fresh("ab cd\nef", font, 30);
        c.change(fresh);
        EXPECT_EQ(kept.caretPositions(), fresh.caretPositions()) << c.name;
        // Guards the test itself: a change that moved no caret would pass the comparison above
        // even with stale carets.
        EXPECT_NE(kept.caretPositions(), before) << c.name;
    }
}

TEST(TextTest, AtlasChangesRebuildWithTheNewSize) {
    const auto font = std::make_shared<FakeFont>();
    Text text("a", font, 30);
    built(text);
    // Resizing alone tells the text nothing; the notification raises the version. The cell stays
    // at pixel 10, so u drops from 10/128 to 10/256.
    font->atlas.resize(256, 128);
    const std::uint64_t version = text.getContentVersion();
    font->notifyAtlasChanged();
    EXPECT_GT(text.getContentVersion(), version);
    EXPECT_FLOAT_EQ(built(text).vertices[0].u, 10.0f / 256);

    // No notification is sent here: prepare() has to notice the new page by itself, and u becomes
    // 10/512.
    font->pageSize = Point(512.0f, 256.0f);
    ++font->imageCacheId;
    EXPECT_FLOAT_EQ(built(text).vertices[0].u, 10.0f / 512)
        << "laid out against the page the next frame uploads";

    // Without an atlas the build cannot finish, so the text must stay marked for rebuild and try
    // again at a later prepare().
    font->atlasPresent = false;
    text.setString("b");
    built(text);
    EXPECT_TRUE(text.requiresRebuild());
}

TEST(TextTest, ItalicShearsTopCornersRight) {
    const auto font = std::make_shared<FakeFont>();
    Text text("a", font, 30);
    text.setStyle(Text::Italic);
    text.setMetricsBasis(Text::MetricsBasis::MetricBox);
    const vkr::Model& mesh = built(text);
    EXPECT_GT(mesh.vertices[0].x, mesh.vertices[3].x);
    // The shear is 0.209 per pixel of height, and the quad is 12 high: 10 for the glyph and one
    // pixel of margin above and below.
    EXPECT_NEAR(mesh.vertices[0].x - mesh.vertices[3].x, 0.209f * 12.0f, 1e-4f);
}

TEST(TextTest, PublishingWaitsWhileTheBackMeshIsHeld) {
    const auto font = std::make_shared<FakeFont>();
    Text text("a", font, 30);
    built(text);
    // Holding a model keeps the text from writing into it. "ab" goes into the other mesh, and once
    // that is held too, "abc" has nowhere to go and the rebuild stays pending.
    auto front = text.acquireModel();
    text.setString("ab");
    built(text);
    auto second = text.acquireModel();
    text.setString("abc");
    built(text);
    EXPECT_TRUE(text.requiresRebuild());
    // Releasing one mesh is enough: the next prepare() publishes "abc", 3 * 4 = 12 vertices.
    front.reset();
    EXPECT_EQ(built(text).vertices.size(), 12u);
    EXPECT_FALSE(text.requiresRebuild());
}

TEST(TextTest, TextBeyondOneMeshIsRefusedAndTenThousandGlyphsFit) {
    const auto font = std::make_shared<FakeFont>();
    // 16385 quads need 65540 vertices, more than the 65536 that 16-bit indices can address, so the
    // text is refused whole and not cut short.
    Text text(std::string(16385, 'a'), font, 30);
    EXPECT_TRUE(built(text).vertices.empty());
    text.setString(std::string(10000, 'a'));
    EXPECT_EQ(built(text).vertices.size(), 40000u);
    // A glyph quad's last index is its third vertex: the last quad starts at 39996, which gives
    // 39998.
    EXPECT_EQ(text.getModel()->indices.back(), 39998u);
}

TEST(TextTest, DestructionRemovesTheAtlasListener) {
    const auto font = std::make_shared<FakeFont>();
    {
        // The inner scope destroys the text while the font lives on. A listener left behind would
        // be the address of a dead object.
        Text text("a", font, 30);
        built(text);
        EXPECT_EQ(font->listeners.size(), 1u);
        text.setCharacterSize(12);
        EXPECT_EQ(font->listeners.size(), 1u);
    }
    EXPECT_TRUE(font->listeners.empty());
}

} // namespace
} // namespace Vorel

/*
 * Tests the caret helpers on their own and the text functions of the C interface on an element
 * whose renderable is a Text. The TextCaret tests need no window; the UiApiText tests share an
 * element made in the fixture's constructor and read its state through `text()`. Only
 * QueriesLayOutFirst gives the text a font, since measuring fails without one; the others work on
 * stored properties.
 */
#include "UiApiFixture.h"

#include "native/TextCaret.h"
#include "scene/Text.h"
#include "scene/unit/FakeFont.h"

#include <memory>
#include <string>
#include <vector>

namespace UiApiTest {
namespace {

const TeskUiVec4 blue{0, 0, 1, 1};

class UiApiText : public UiApiFixture {
protected:
    UiApiText()
        : element(create()) {
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return from the function
        // and cannot be used in a constructor.
        EXPECT_EQ(tesk_ui_set_renderable_text(window, element), 1);
    }
    // The cast to a reference throws if the renderable is no longer a text, so a wrong type fails
    // the test instead of yielding a null pointer.
    Vorel::Text& text() { return dynamic_cast<Vorel::Text&>(*at(element).renderable); }

    const int32_t element;
    const std::shared_ptr<Vorel::test::FakeFont> font = std::make_shared<Vorel::test::FakeFont>();
};

TEST(TextCaret, CountsCharactersOfBrokenSequencesAsOne) {
    struct Case {
        std::string bytes;
        size_t characters;
    };
    // The byte that breaks a sequence is counted with it: C3 41 is one character, and E2 41 42 is
    // two, E2 41 and then 42. A sequence cut off by the end counts once, as do a stray
    // continuation byte and each byte that can start nothing.
    const std::vector<Case> cases{
        {"", 0},
        {"abc", 3},
        {"h\xC3\xA9llo", 5},
        {"\xC3\x41", 1},
        {"x\xE2\x82", 2},
        {"\x80", 1},
        {"\xF8\xFF", 2},
        {"\xF0\x9F\x98\x80!", 2},
        {"\xE2\x41\x42", 2},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(Vorel::TextCaret::countCharacters(each.bytes), each.characters) << each.bytes;
    }
}

// Vertical distance weighs twice the horizontal; the earlier index wins a tie.
TEST(TextCaret, NearestIndexScoresDistance) {
    struct Case {
        std::vector<Point> carets;
        Point point;
        size_t index;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    // The point (5, 0) is equally far from both carets, so index 0 wins. From (6, 1) the second
    // caret is 2 across and 2 down, which beats 6 across and 1 down even with the vertical part
    // doubled. Carets at infinity must still give a valid index, the first.
    const std::vector<Case> cases{
        {{{0, 0}, {10, 0}}, {4, 0}, 0},
        {{{0, 0}, {10, 0}}, {6, 0}, 1},
        {{{0, 0}, {10, 0}}, {5, 0}, 0},
        {{{0, 0}, {0, 10}}, {3, 4}, 0},
        {{{0, 0}, {8, 3}}, {6, 1}, 1},
        {{{infinity, 0}, {infinity, 0}}, {0, 0}, 0},
        {{{0, 0}}, {50, 50}, 0},
    };
    for (const Case& each : cases) {
        const auto caretAt = [&](size_t index) { return each.carets[index]; };
        // Takes the last index, not the number of carets, so at least one caret is required: with
        // none, the subtraction would wrap round to a huge index.
        EXPECT_EQ(Vorel::TextCaret::nearestIndex(each.carets.size() - 1, caretAt, each.point), each.index)
            << each.point.x << "," << each.point.y;
    }
}

// A size of -5 from a script arrives as 4,294,967,291.
TEST_F(UiApiText, SizesAreBounded) {
    // The rows run in order on the same text: the refused sizes expect the 24 left by the first
    // row. Sizes outside 1 to 1024 are refused rather than clamped, and both limits are themselves
    // accepted.
    for (const auto& [size, result, stored] : std::vector<std::tuple<uint32_t, int, uint32_t>>{
             {24, 1, 24}, {0, 0, 24}, {1025, 0, 24}, {4294967291u, 0, 24}, {1024, 1, 1024}, {1, 1, 1}}) {
        EXPECT_EQ(tesk_ui_set_text_size(window, element, size), result) << size;
        EXPECT_EQ(text().getCharacterSize(), stored) << size;
    }
}

TEST_F(UiApiText, AnUnchangedStringChangesNothing) {
    ASSERT_EQ(tesk_ui_set_text_string(window, element, "same"), 1);
    // Cleared after the first call so that the flag speaks for the repeated string alone.
    at(element).layoutDirty = false;
    const uint64_t version = text().getContentVersion();
    EXPECT_EQ(tesk_ui_set_text_string(window, element, "same"), 1);
    EXPECT_FALSE(at(element).layoutDirty);
    EXPECT_EQ(text().getContentVersion(), version);
    EXPECT_EQ(tesk_ui_set_text_string(window, element, "other"), 1);
    EXPECT_TRUE(at(element).layoutDirty);
    EXPECT_EQ(tesk_ui_set_text_string(window, element, nullptr), 0);
}

TEST_F(UiApiText, CodesOutOfRangeSelectTheFirst) {
    // Each code out of range follows one that selects another value, so the return to Left is a
    // visible change and not a leftover.
    for (const auto& [code, justify] : std::vector<std::pair<int32_t, Vorel::Text::Justify>>{
             {2, Vorel::Text::Justify::Right}, {3, Vorel::Text::Justify::Left},
             {1, Vorel::Text::Justify::Centre}, {-1, Vorel::Text::Justify::Left}}) {
        EXPECT_EQ(tesk_ui_set_text_justify(window, element, code), 1);
        EXPECT_EQ(text().getJustify(), justify) << code;
    }
    EXPECT_EQ(tesk_ui_set_text_layout_mode(window, element, 2), 1);
    EXPECT_EQ(tesk_ui_set_text_vertical_align(window, element, 9), 1);
    EXPECT_EQ(tesk_ui_set_text_metrics_basis(window, element, 2), 1);
}

TEST_F(UiApiText, ColourAreasAreAddedListedAndDeleted) {
    // The 77 shows that a refused call leaves the id alone. The empty range from 5 to 5 also uses
    // up no id, as the next area still gets 1.
    uint32_t id = 77;
    EXPECT_EQ(tesk_ui_add_text_colour_area(window, element, 5, 5, &id, blue), 0);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(tesk_ui_add_text_colour_area(window, element, 0, 3, &id, blue), 1);
    EXPECT_EQ(id, 1u);
    // Overlaps the first area at character 2, which is allowed. No string has been set either, so
    // ranges are not checked against the text's length.
    EXPECT_EQ(tesk_ui_add_text_colour_area(window, element, 2, 9, &id, blue), 1);
    EXPECT_EQ(id, 2u);

    size_t count = 0;
    // Null with room for none is the way to ask for the number of areas; null with room for one is
    // refused further down.
    EXPECT_EQ(tesk_ui_list_text_colour_areas(window, element, nullptr, 0, &count), 1);
    EXPECT_EQ(count, 2u);
    TeskUiTextColourArea first{};
    // The count remains the total of 2 although there is room for only one record, so a caller can
    // tell that its array was too short.
    EXPECT_EQ(tesk_ui_list_text_colour_areas(window, element, &first, 1, &count), 1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(first.id, 1u);
    EXPECT_EQ(first.end, 3u);
    EXPECT_EQ(first.colour.z, 1.0f);
    EXPECT_EQ(tesk_ui_list_text_colour_areas(window, element, nullptr, 1, &count), 0);

    EXPECT_EQ(tesk_ui_delete_text_colour_area(window, element, 1), 1);
    EXPECT_EQ(tesk_ui_delete_text_colour_area(window, element, 1), 0);
}

TEST_F(UiApiText, QueriesLayOutFirst) {
    TeskUiTextMetrics metrics{};
    EXPECT_EQ(tesk_ui_measure_text(window, element, &metrics), 0) << "no font";
    // Set on the Text directly, since the C function for fonts fails in this fixture, which has no
    // renderer.
    text().setFont(font);
    tesk_ui_set_text_size(window, element, 10);
    tesk_ui_set_text_line_spacing(window, element, 2);
    // Five characters in six bytes, which shows that caret indices count characters: 5 is the end
    // of the text, whereas byte 5 would lie before the "o".
    tesk_ui_set_text_string(window, element, "h\xC3\xA9llo");
    ASSERT_EQ(tesk_ui_measure_text(window, element, &metrics), 1);
    EXPECT_FLOAT_EQ(metrics.lineAdvance, 24.0f);
    EXPECT_EQ(metrics.lineCount, 1u);
    EXPECT_GT(metrics.size.x, 0);

    TeskUiPoint last{}, beyond{};
    ASSERT_EQ(tesk_ui_get_text_caret_position(window, element, 5, &last), 1);
    // An index past the end is clamped to the last caret instead of being refused.
    ASSERT_EQ(tesk_ui_get_text_caret_position(window, element, 1000, &beyond), 1);
    EXPECT_EQ(beyond.x, last.x) << "after the fifth character";
    size_t index = 9;
    ASSERT_EQ(tesk_ui_hit_test_text(window, element, &index, {last.x + 1, last.y}), 1);
    EXPECT_EQ(index, 5u);
    // An empty text has a single caret position, so a point anywhere gives index 0.
    tesk_ui_set_text_string(window, element, "");
    ASSERT_EQ(tesk_ui_hit_test_text(window, element, &index, {30, 30}), 1);
    EXPECT_EQ(index, 0u);
}

TEST_F(UiApiText, LayoutBoxIsNormalised) {
    // The first corner is the larger on both axes; such a box is accepted rather than refused.
    ASSERT_EQ(tesk_ui_set_text_aabb(window, element, {{30, 40}, {10, 0}, {}, {}}), 1);
    EXPECT_EQ(tesk_ui_clear_text_aabb(window, element), 1);
    const int32_t box = create();
    EXPECT_EQ(tesk_ui_set_text_aabb(window, box, {}), 0) << "not a text";
    EXPECT_EQ(tesk_ui_set_text_font(window, element, "DejaVu Sans"), 0) << "no renderer";
}

} // namespace
} // namespace UiApiTest

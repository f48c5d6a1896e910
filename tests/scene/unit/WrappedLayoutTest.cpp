/*
 * Checks how decoded text is broken into lines for a given width, with the carets, glyph positions
 * and justified widths that result. Text passes through decodeCodepoints() into
 * buildWrappedLayout(), and the lines are compared as index ranges. The expected numbers rest on
 * the fake font: 8 for a letter, 1 for a space, and one more where a space follows 'b'.
 */
#include "FakeFont.h"
#include "scene/WrappedLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace Vorel {
namespace {

struct Fixture {
    test::FakeFont font;
    // Given the address of the font beside it, so a fixture should stay where it was made and not
    // be copied.
    TextMeasure measure{&font, 30, false, 1.0f, 0.0f, 36.0f};

    WrappedLayout layout(const std::string& text, float wrap, bool justify = false) {
        return buildWrappedLayout(decodeCodepoints(text), measure, wrap, justify);
    }
};

// A range of character indices with the end excluded. A line feed belongs to no range, which is
// why "a\n" gives 0 to 1 and then 2 to 2.
struct Span {
    std::uint64_t start;
    std::uint64_t end;
};

std::vector<Span> spans(const WrappedLayout& layout) {
    std::vector<Span> result;
    for (const auto& line : layout.lines) {
        result.push_back({line.start, line.end});
    }
    return result;
}

void expectSpans(const WrappedLayout& layout, const std::vector<Span>& expected) {
    const std::vector<Span> actual = spans(layout);
    // Protects the indexing below, but it leaves this helper only; the calling test runs on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].start, expected[i].start) << "line " << i;
        EXPECT_EQ(actual[i].end, expected[i].end) << "line " << i;
    }
}

TEST(WrappedLayoutTest, EmptyTextAndLineFeeds) {
    Fixture f;
    const WrappedLayout empty = f.layout("", 100);
    expectSpans(empty, {{0, 0}});
    ASSERT_EQ(empty.caretPositions.size(), 1u);
    EXPECT_EQ(empty.caretPositions[0], Point(0, 0));

    const WrappedLayout feed = f.layout("a\n", 100);
    expectSpans(feed, {{0, 1}, {2, 2}});
    EXPECT_TRUE(feed.lines[0].endsWithNewline);
    EXPECT_EQ(feed.lines[0].newlineIndex, 1u);
    EXPECT_TRUE(feed.lines[1].endsParagraph);
    EXPECT_FALSE(feed.lines[1].endsWithNewline);
    EXPECT_EQ(feed.lines[1].baselineY, 66.0f);
    EXPECT_EQ(feed.caretPositions[2], Point(0, 66));
    EXPECT_EQ(feed.caretPositions[1], Point(8, 30));
}

TEST(WrappedLayoutTest, BreaksAfterTheLastSpaceThatFits) {
    Fixture f;
    // "aaa bbb" measures 49; the space after it kerns to 51 and overflows.
    const WrappedLayout layout = f.layout("aaa bbb ccc", 50);
    // The break goes back to the space at index 3, and "bbb ccc" then measures 24 + 2 + 24 = 50,
    // which just fits. Spaces yield no glyph, so glyph 3 is the first 'b'.
    expectSpans(layout, {{0, 4}, {4, 11}});
    EXPECT_EQ(layout.glyphs[3].characterIndex, 4u);
    EXPECT_EQ(layout.glyphs[3].x, 0.0f);
    EXPECT_EQ(layout.glyphs[3].y, 66.0f);
    EXPECT_EQ(layout.glyphs.size(), 9u);
}

TEST(WrappedLayoutTest, LongWordsAreCutAndEveryLineHoldsACharacter) {
    Fixture f;
    expectSpans(f.layout("abcdefg", 20), {{0, 2}, {2, 4}, {4, 6}, {6, 7}});
    // A single letter is wider than 1, yet each line takes one, so the layout moves forward at any
    // such width.
    expectSpans(f.layout("abc", 1), {{0, 1}, {1, 2}, {2, 3}});
}

TEST(WrappedLayoutTest, TabsBreakAndCarriageReturnsDoNot) {
    Fixture f;
    const WrappedLayout tabbed = f.layout("aa\tbb", 20);
    expectSpans(tabbed, {{0, 3}, {3, 5}});
    // Index 3 ends the first line and starts the second; its caret stays at the end of the first.
    EXPECT_EQ(tabbed.caretPositions[3], Point(20, 30));
    expectSpans(f.layout("a\raaa", 20), {{0, 3}, {3, 5}});
}

TEST(WrappedLayoutTest, JustificationStretchesOnlyQualifyingInnerLines) {
    Fixture f;
    // Lines "a b c ", "d e f ", "g": three words and three spaces (the
    // trailing one included) measure 28 with the kerning after 'b'; 2/3
    // extra per space fits within 1.5 spaces.
    const WrappedLayout justified = f.layout("a b c d e f g", 30, true);
    expectSpans(justified, {{0, 6}, {6, 12}, {12, 13}});
    EXPECT_FLOAT_EQ(justified.lines[0].width, 30.0f);
    EXPECT_FLOAT_EQ(justified.lines[1].width, 30.0f);
    // The 2 left over are shared by three spaces, so the caret after the first space is at 8 + 1 +
    // 2/3.
    EXPECT_FLOAT_EQ(justified.caretPositions[2].x, 9.0f + 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(justified.lines[2].width, 8.0f);
    EXPECT_FLOAT_EQ(f.layout("a b c d e f g", 30, false).lines[0].width, 28.0f);

    // The last line of a paragraph, two words, or too much extra per space
    // stay unstretched.
    EXPECT_FLOAT_EQ(f.layout("aa bb\nc", 100, true).lines[0].width, 33.0f);
    EXPECT_FLOAT_EQ(f.layout("aa bb cc", 20, true).lines[0].width, 17.0f);
    // Filling 60 would need 32 / 3, more than 10 per space, far above the limit of 1.5.
    EXPECT_FLOAT_EQ(f.layout("a b c ddddddd", 60, true).lines[0].width, 28.0f);
}

} // namespace
} // namespace Vorel

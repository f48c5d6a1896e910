/*
 * Checks how a text input record from the C interface becomes the state handed on to the backend.
 * TextInputRequest::state copies the fields, keeps missing text apart from empty text and can
 * replace the cursor rectangle with the bounds of a UI element. That last step needs a user
 * interface, so the tests call it with and without one.
 */
#include "compositor/TextInputRequest.h"

#include "compositor/tesk_compositor.h"
#include "tests/ui/UiTreeFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <limits>

namespace {

using Rectangle = std::array<int32_t, 4>;

// The flag newFocus sits at byte 1 and inputId at 4, so the leading flags are padded to a
// four-byte boundary. The rectangle fills 36 to 52 as four 32-bit integers.
TEST(TextInputRecordTest, LayoutsAreTheExportedOnes) {
    EXPECT_EQ(sizeof(TeskTextInputState), 64u);
    const std::size_t offsets[][2] = {
        {offsetof(TeskTextInputState, newFocus), 1},
        {offsetof(TeskTextInputState, inputId), 4},
        {offsetof(TeskTextInputState, contentHint), 8},
        {offsetof(TeskTextInputState, contentPurpose), 12},
        {offsetof(TeskTextInputState, surroundingText), 16},
        {offsetof(TeskTextInputState, cursor), 24},
        {offsetof(TeskTextInputState, anchor), 28},
        {offsetof(TeskTextInputState, hasCursorRectangle), 32},
        {offsetof(TeskTextInputState, cursorRectangle), 36},
        {offsetof(TeskTextInputState, useCursorElement), 52},
        {offsetof(TeskTextInputState, cursorElement), 56},
        {offsetof(TeskTextInputState, changeCause), 60},
    };
    for (const auto& [actual, expected] : offsets) {
        EXPECT_EQ(actual, expected);
    }
    EXPECT_EQ(sizeof(TeskTextInputEdit), 40u);
}

TEST(TextInputRequestTest, FieldsAreCopiedAndNoTextMeansNone) {
    TeskTextInputState record{};
    record.enabled = true;
    record.inputId = 12;
    record.contentHint = 0x3;
    record.contentPurpose = 5;
    record.cursor = 2;
    record.anchor = 1;
    record.hasCursorRectangle = true;
    record.cursorRectangle = {1, 2, 3, 4};
    record.changeCause = 0;
    TextInputState state = Tesk::TextInputRequest::state(record, nullptr);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.inputId, 12);
    EXPECT_EQ(state.contentHint, 3u);
    EXPECT_EQ(state.contentPurpose, 5u);
    EXPECT_FALSE(state.hasSurroundingText);
    EXPECT_EQ(state.cursor, 2);
    EXPECT_EQ(state.anchor, 1);
    EXPECT_EQ(state.cursorRectangle, (Rectangle{1, 2, 3, 4}));
    EXPECT_EQ(state.changeCause, 0u);

    // An empty string means that the text is known and empty, while the null pointer above means
    // that no text was given.
    record.surroundingText = "";
    record.changeCause = -1;
    state = Tesk::TextInputRequest::state(record, nullptr);
    EXPECT_TRUE(state.hasSurroundingText);
    EXPECT_EQ(state.surroundingText, "");
    // Out of range, so the backend refuses it.
    EXPECT_GT(state.changeCause, 1u);
}

TEST(TextInputRequestTest, TheCursorElementGivesTheRectangleInSurfacePixels) {
    UiTest::UiTree tree;
    const int32_t field = tree.root();
    // Bounds are in canvas units and the rectangle in surface pixels, so each edge is multiplied
    // by this scale.
    tree.ui->uiScale = 1.5f;
    tree.at(field).bounds = AABB(Point(10.2f, 20.7f), Point(30.1f, 40.0f));
    const int32_t huge = tree.root();
    // Infinity and the largest float cannot be held by an int32_t, and converting them directly
    // would be undefined behaviour.
    tree.at(huge).bounds = AABB(Point(0, -std::numeric_limits<float>::infinity()),
                                Point(std::numeric_limits<float>::max(), 0));

    TeskTextInputState record{};
    record.useCursorElement = true;
    record.cursorElement = field;
    record.cursorRectangle = {1, 2, 3, 4};
    const TextInputState fromElement = Tesk::TextInputRequest::state(record, tree.ui.get());
    EXPECT_TRUE(fromElement.hasCursorRectangle);
    // The corner (15.3, 31.05) becomes (15, 31), and the extents of 29.85 and 28.95 become 30 and
    // 29. The record's own rectangle is ignored.
    EXPECT_EQ(fromElement.cursorRectangle, (Rectangle{15, 31, 30, 29}));

    record.cursorElement = huge;
    // Values beyond the integer range stop at its ends: the top goes to the minimum, and both
    // extents, which are infinite after scaling, go to the maximum.
    EXPECT_EQ(
        Tesk::TextInputRequest::state(record, tree.ui.get()).cursorRectangle,
        (Rectangle{0, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                   std::numeric_limits<int32_t>::max()}));

    // A missing element or UI keeps the record's own rectangle.
    for (const Vorel::UserInterface* ui :
         {tree.ui.get(), static_cast<Vorel::UserInterface*>(nullptr)}) {
        // No element has this id, so the first round tests the missing element and the second the
        // missing UI. The flag stays false because the record never set it.
        record.cursorElement = 99;
        const TextInputState kept = Tesk::TextInputRequest::state(record, ui);
        EXPECT_FALSE(kept.hasCursorRectangle);
        EXPECT_EQ(kept.cursorRectangle, (Rectangle{1, 2, 3, 4}));
    }
}

} // namespace

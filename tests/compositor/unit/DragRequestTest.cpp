/*
 * Pins down which drag requests from the C interface are accepted and what comes out of them.
 * DragRequest::items turns an array of records into byte vectors keyed by type, and
 * DragRequest::dropTarget turns an element id and its options into a target; both return an empty
 * optional on refusal. Two of the tests walk tables of named cases, so a failure prints the case
 * that broke.
 */
#include "compositor/DragRequest.h"

#include "compositor/tesk_compositor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using Tesk::DragRequest;

// The numbers hold for 8-byte pointers: the item's type pointer takes bytes 0 to 7, so data starts
// at 8 and size at 16. Reordering or resizing a field breaks callers built against the old layout.
TEST(DragRecordTest, LayoutsAreTheExportedOnes) {
    EXPECT_EQ(sizeof(TeskDragItem), 24u);
    EXPECT_EQ(offsetof(TeskDragItem, data), 8u);
    EXPECT_EQ(offsetof(TeskDragItem, size), 16u);
    EXPECT_EQ(sizeof(TeskDropTargetOptions), 24u);
    EXPECT_EQ(offsetof(TeskDropTargetOptions, mimeTypeCount), 8u);
    EXPECT_EQ(offsetof(TeskDropTargetOptions, actions), 16u);
    EXPECT_EQ(sizeof(TeskDragEvent), 64u);
    EXPECT_EQ(offsetof(TeskDragEvent, elementId), 12u);
    EXPECT_EQ(offsetof(TeskDragEvent, x), 16u);
    EXPECT_EQ(offsetof(TeskDragEvent, localY), 28u);
    EXPECT_EQ(offsetof(TeskDragEvent, data), 40u);
}

TEST(DragRequestTest, ItemsAreCopiedOrTheWholeRequestRefused) {
    static const uint8_t bytes[] = {'h', 'i'};
    const TeskDragItem text{"text/plain", bytes, 2};
    const TeskDragItem empty{"application/x-empty", nullptr, 0};
    struct Case {
        const char* name;
        std::vector<TeskDragItem> items;
        bool accepted;
    };
    // One bad item refuses the request as a whole, even when valid items stand before and after
    // it. Null data is fine only with size 0, as in the first row, and a type may occur once
    // because the result is keyed by it.
    const Case cases[] = {
        {"two types", {text, empty}, true},
        {"repeated type", {text, {"text/plain", bytes, 1}}, false},
        {"null second type", {text, {nullptr, bytes, 1}, empty}, false},
        {"empty type", {{"", bytes, 1}}, false},
        {"null data with a size", {{"a/b", nullptr, 1}}, false},
        {"item over 16 MiB", {{"a/b", bytes, DragRequest::maxItemBytes + 1}}, false},
    };
    for (const Case& c : cases) {
        const auto items = DragRequest::items(c.items.data(), c.items.size());
        EXPECT_EQ(items.has_value(), c.accepted) << c.name;
    }
    const auto items = DragRequest::items(&text, 1);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->at("text/plain"), (std::vector<uint8_t>{'h', 'i'}));
}

// The total is checked before any byte is read, so sizes alone show it.
TEST(DragRequestTest, ItemsMayNotTogetherExceed64MiB) {
    // One block of the largest allowed item backs all five entries, so no entry breaks the
    // per-item limit and only the sum can be refused.
    std::vector<uint8_t> block(DragRequest::maxItemBytes);
    std::vector<TeskDragItem> items;
    const char* types[] = {"a/1", "a/2", "a/3", "a/4", "a/5"};
    for (const char* type : types) {
        items.push_back({type, block.data(), block.size()});
    }
    // Four items of 16 MiB make exactly 64 MiB, which is still allowed; the fifth brings the sum
    // to 80 MiB.
    EXPECT_TRUE(DragRequest::items(items.data(), 4));
    EXPECT_FALSE(DragRequest::items(items.data(), 5));
}

TEST(DragRequestTest, DropTargetsTakeOneTo128ShortTypesAndCopyOrMove) {
    const std::string longest(DragRequest::maxMimeTypeBytes, 'x');
    const std::string tooLong(DragRequest::maxMimeTypeBytes + 1, 'x');
    std::vector<const char*> many(200, "text/plain");
    const char* good[] = {"text/uri-list", "text/plain"};
    const char* withLongest[] = {longest.c_str()};
    const char* withTooLong[] = {"text/plain", tooLong.c_str()};
    const char* withNull[] = {"text/plain", nullptr};
    const char* withEmpty[] = {""};
    struct Case {
        const char* name;
        TeskDropTargetOptions options;
        bool accepted;
    };
    // Actions are a bit mask in which 1 is copy and 2 is move. The value 9 is 8 + 1 and is refused
    // for the extra bit although copy is set. Unlike items, repeated types are accepted here, as
    // the row with 128 equal ones shows.
    const Case cases[] = {
        {"copy", {good, 2, 1}, true},
        {"move", {good, 1, 2}, true},
        {"both", {good, 2, 3}, true},
        {"no action", {good, 2, 0}, false},
        {"ask", {good, 2, 4}, false},
        {"copy and another bit", {good, 2, 9}, false},
        {"no types", {nullptr, 2, 1}, false},
        {"count 0", {good, 0, 1}, false},
        {"128 types", {many.data(), 128, 1}, true},
        {"200 types", {many.data(), 200, 1}, false},
        {"255 bytes", {withLongest, 1, 1}, true},
        {"256 bytes", {withTooLong, 2, 1}, false},
        {"null type", {withNull, 2, 1}, false},
        {"empty type", {withEmpty, 1, 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DragRequest::dropTarget(4, c.options).has_value(), c.accepted) << c.name;
    }
    const auto target = DragRequest::dropTarget(4, {good, 2, 3});
    ASSERT_TRUE(target);
    EXPECT_EQ(target->elementId, 4);
    EXPECT_EQ(target->mimeTypes, (std::vector<std::string>{"text/uri-list", "text/plain"}));
    EXPECT_EQ(target->actions, 3u);
}

} // namespace

/*
 * Drives the layout setters and getters of the C interface and checks the element state they leave
 * behind. Each test creates elements through the fixture, calls `tesk_ui_` functions with the
 * window and the element's id, then reads the result with `at` or the matching getter. Most tests
 * stop at stored values; LaysOutFromTheStoredProperties also runs `performLayout` and reads the
 * bounds. The expected lists of children and roots hold literal ids, which count from 1 in a fresh
 * fixture, so they depend on the order in which a test creates its elements.
 */
#include "UiApiFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace UiApiTest {
namespace {

using UiApiLayout = UiApiFixture;

// Every enumeration of the layout, codes in and out of range.
TEST_F(UiApiLayout, CodesOutOfRangeAreStoredAsTheDefault) {
    // A row pairs a setter with a reader of the field it writes. In `codes` the first number is
    // passed in and the second is expected back: {4, 0} for the type means that 4 is accepted with
    // result 1 but stored as 0.
    struct Case {
        std::string name;
        int (*set)(uint32_t, int32_t, int);
        int32_t (*stored)(const Vorel::UiElement&);
        std::vector<std::pair<int, int32_t>> codes;
    };
    const std::vector<Case> cases{
        {"type", tesk_ui_set_layout_type, [](const Vorel::UiElement& e) { return e.layout.type; },
         {{3, 3}, {4, 0}, {-1, 0}, {1, 1}}},
        {"justify", tesk_ui_set_layout_justify,
         [](const Vorel::UiElement& e) { return e.layout.justifyContent; }, {{3, 3}, {4, 0}}},
        {"align", tesk_ui_set_layout_align, [](const Vorel::UiElement& e) { return e.layout.alignItems; },
         {{2, 2}, {3, 0}}},
        {"grid align", tesk_ui_set_layout_grid_align_items,
         [](const Vorel::UiElement& e) { return e.layout.gridAlignItems; }, {{2, 2}, {3, 0}}},
        {"grid justify", tesk_ui_set_layout_grid_justify_items,
         [](const Vorel::UiElement& e) { return e.layout.gridJustifyItems; }, {{3, 3}, {4, 0}}},
        {"align self", tesk_ui_set_align_self, [](const Vorel::UiElement& e) { return e.item.alignSelf; },
         {{2, 2}, {0, 0}, {7, 0}}},
    };
    const int32_t element = create();
    for (const Case& each : cases) {
        for (const auto& [code, stored] : each.codes) {
            // Cleared before every call because the call before it sets the flag; without this the
            // check below would pass even if the setter left the flag alone.
            at(element).layoutDirty = false;
            EXPECT_EQ(each.set(window, element, code), 1) << each.name << " " << code;
            EXPECT_EQ(each.stored(at(element)), stored) << each.name << " " << code;
            // The flag is expected even when the value stays the same: for the type, 4 stores 0
            // and then -1 stores 0 again, and both must mark the layout dirty.
            EXPECT_TRUE(at(element).layoutDirty) << each.name;
        }
    }
}

TEST_F(UiApiLayout, AbsoluteBoxIsNormalisedFromCornersInAnyOrder) {
    const int32_t element = create();
    // The x values are in order and the y values swapped, so each axis has to be sorted by itself.
    // Size and centre are passed as zeros and come from the sorted corners: 30 - 10 = 20 and 50 -
    // 20 = 30, centre (40 / 2, 70 / 2) = (20, 35).
    EXPECT_EQ(tesk_ui_set_layout_absolute_aabb(window, element, {{10, 50}, {30, 20}, {}, {}}), 1);
    const AABB& box = at(element).item.aabb;
    EXPECT_TRUE(at(element).item.hasAabb);
    EXPECT_EQ(box.min, Point(10, 20));
    EXPECT_EQ(box.max, Point(30, 50));
    EXPECT_EQ(box.size, Point(20, 30));
    EXPECT_EQ(box.centre, Point(20, 35));
    // One NaN component discards the whole point: the valid 3 is lost too, yet the call succeeds
    // and the element counts as positioned, at the origin.
    EXPECT_EQ(tesk_ui_set_layout_absolute_position(window, element, {std::nanf(""), 3}), 1);
    EXPECT_TRUE(at(element).item.hasPosition);
    EXPECT_EQ(at(element).item.position, Point(0, 0));
}

TEST_F(UiApiLayout, StoredValuesComeBackUnchanged) {
    const int32_t element = create();
    const float nan = std::nanf("");
    float margin[4] = {};
    float padding[4] = {};
    // Starts at 9 so that the zeros expected later can only come from the getter.
    int32_t cells[4] = {9, 9, 9, 9};
    TeskUiPoint size{}, minimum{}, maximum{};
    // Unlike the absolute position, a margin keeps its NaN.
    tesk_ui_set_margin(window, element, nan, 2, 3, 4);
    tesk_ui_set_layout_padding(window, element, 5, 6, 7, 8);
    tesk_ui_set_grid_placement(window, element, 0, 0, 0, 0);
    // The minimum of 100 lies above the maximum of 50 on purpose: the setters do not reconcile the
    // two, and both read back as given.
    tesk_ui_set_layout_min_size(window, element, 100, 0);
    tesk_ui_set_layout_max_size(window, element, 50, 0);
    // Must come before the size, which clears both flags; the other way round, automatic sizing
    // would stay on.
    tesk_ui_set_layout_auto(window, element, 1, 1);
    tesk_ui_set_layout_size(window, element, 70, 20);

    ASSERT_EQ(tesk_ui_get_margin(window, element, margin), 1);
    // NaN is unequal to itself, so this component is tested alone and left out of the vector
    // comparison.
    EXPECT_TRUE(std::isnan(margin[0]));
    EXPECT_EQ(std::vector<float>(margin + 1, margin + 4), (std::vector<float>{2, 3, 4}));
    ASSERT_EQ(tesk_ui_get_layout_padding(window, element, padding), 1);
    EXPECT_EQ(std::vector<float>(padding, padding + 4), (std::vector<float>{5, 6, 7, 8}));
    ASSERT_EQ(tesk_ui_get_grid_placement(window, element, cells), 1);
    EXPECT_EQ(std::vector<int32_t>(cells, cells + 4), (std::vector<int32_t>{0, 0, 0, 0}));
    ASSERT_EQ(tesk_ui_get_layout_size(window, element, &size), 1);
    ASSERT_EQ(tesk_ui_get_layout_min_size(window, element, &minimum), 1);
    ASSERT_EQ(tesk_ui_get_layout_max_size(window, element, &maximum), 1);
    EXPECT_EQ(size.x, 70);
    EXPECT_EQ(minimum.x, 100);
    EXPECT_EQ(maximum.x, 50);
    EXPECT_FALSE(at(element).item.autoWidth || at(element).item.autoHeight) << "the size clears them";
    tesk_ui_set_layout_auto(window, element, 1, 0);
    ASSERT_EQ(tesk_ui_get_layout_size(window, element, &size), 1);
    EXPECT_EQ(size.x, 70) << "automatic sizing keeps the size";
}

// The size given, not the one laid out; the maximum wins over the minimum.
TEST_F(UiApiLayout, LaysOutFromTheStoredProperties) {
    const int32_t row = createRoot();
    tesk_ui_set_layout_type(window, row, 1);
    tesk_ui_set_layout_gap(window, row, 5);
    std::vector<int32_t> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(create());
        tesk_ui_attach(window, row, items.back());
        tesk_ui_set_layout_size(window, items.back(), 20, 10);
    }
    // The width of 20 is raised to 100 by the minimum and then cut to 50 by the maximum.
    tesk_ui_set_layout_min_size(window, items[0], 100, 0);
    tesk_ui_set_layout_max_size(window, items[0], 50, 0);
    // The other two items keep their default order, so 5 moves the first item behind them.
    tesk_ui_set_layout_order(window, items[0], 5);
    ui().performLayout();

    // The row has id 1 and the items 2, 3 and 4. Item 2 goes last, while 3 and 4 keep the order in
    // which they were attached.
    EXPECT_EQ(at(row).children, (std::vector<uint64_t>{3, 4, 2}));
    EXPECT_EQ(at(items[0]).bounds.size.x, 50);
    // 20 + 5 + 20 + 5 = 50; that this equals the item's own width of 50 is a coincidence.
    EXPECT_EQ(at(items[0]).bounds.min.x, 50) << "after two items of 20 and two gaps";
    TeskUiPoint size{};
    tesk_ui_get_layout_size(window, items[0], &size);
    EXPECT_EQ(size.x, 20);
}

TEST_F(UiApiLayout, OrderResortsTheRoots) {
    const int32_t first = createRoot();
    const int32_t second = createRoot();
    const int32_t third = createRoot();
    tesk_ui_set_layout_order(window, first, 5);
    tesk_ui_set_layout_order(window, second, 1);
    tesk_ui_set_layout_order(window, third, 1);
    // Ids 1, 2 and 3 have the orders 5, 1 and 1. The tie between 2 and 3 keeps their creation
    // order, and the setter sorts the roots itself, with no layout pass in between.
    EXPECT_EQ(ui().roots, (std::vector<uint64_t>{2, 3, 1}));
}

} // namespace
} // namespace UiApiTest

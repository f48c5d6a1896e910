/*
 * Compares the rectangles the layout pass computes with numbers worked out by hand. Most tests are
 * tables of Fixture rows: run() builds a root container of the fixture's size, configures it and
 * its children, lays the tree out twice and compares the children after each pass, so a layout
 * that drifts when repeated fails too. The tables cover positions and boxes, rows and columns,
 * grids, and non-finite or oversized numbers; the remaining tests build their own trees for roots,
 * scrolling, disabled children and size limits.
 */
#include "tests/ui/UiTreeFixture.h"
#include "ui/UiLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using UiTest::UiTree;
using Vorel::ContainerLayout;
using Vorel::UiElement;

// A layout fixture: a container of the given bounds and settings with one
// child per entry, each configured by its function; the expected child
// rectangles as (min x, min y, max x, max y), after one pass and after a
// second that must change nothing; optionally more container settings.
struct Fixture {
    std::string name;
    Point size;
    std::function<void(ContainerLayout&)> container;
    std::vector<std::function<void(UiElement&)>> children;
    std::vector<std::array<float, 4>> expected;
    std::function<void(UiElement&)> containerElement = {};
};

// Sets the size first and then runs more, so more may change anything, the size included. The
// lambda copies its captures because it is called in run(), after this function has returned.
std::function<void(UiElement&)> sized(float w, float h, std::function<void(UiElement&)> more = {}) {
    return [=](UiElement& e) {
        e.item.size = Point(w, h);
        if (more) {
            more(e);
        }
    };
}

std::function<void(UiElement&)> margins(float all, std::function<void(UiElement&)> more = {}) {
    return [=](UiElement& e) {
        e.item.margin = {all, all, all, all};
        if (more) {
            more(e);
        }
    };
}

// A root's bounds are the canvas, so the fixture's size is the container's size. Nothing is marked
// dirty here: the first performLayout() has to pick up new elements by itself.
void run(const Fixture& f) {
    UiTree tree(f.size);
    const int32_t root = tree.root();
    f.container(tree.at(root).layout);
    if (f.containerElement) {
        f.containerElement(tree.at(root));
    }
    std::vector<int32_t> ids;
    for (const auto& configure : f.children) {
        ids.push_back(tree.child(root));
        configure(tree.at(ids.back()));
    }
    // Stops before the loop below could index past expected; an ASSERT only leaves this function,
    // so the remaining fixtures still run.
    ASSERT_EQ(ids.size(), f.expected.size()) << f.name;
    for (const char* pass : {"first pass", "second pass"}) {
        tree.ui->performLayout();
        for (size_t i = 0; i < ids.size(); ++i) {
            const AABB& b = tree.at(ids[i]).bounds;
            const auto& e = f.expected[i];
            EXPECT_NEAR(b.min.x, e[0], 1e-3) << f.name << " child " << i << ", " << pass;
            EXPECT_NEAR(b.min.y, e[1], 1e-3) << f.name << " child " << i << ", " << pass;
            EXPECT_NEAR(b.max.x, e[2], 1e-3) << f.name << " child " << i << ", " << pass;
            EXPECT_NEAR(b.max.y, e[3], 1e-3) << f.name << " child " << i << ", " << pass;
            // The centre is stored beside the corners, so it has to be kept in step with them.
            EXPECT_NEAR(b.centre.x, (e[0] + e[2]) / 2, 1e-3)
                << f.name << " child " << i << ", " << pass;
        }
        EXPECT_FALSE(tree.ui->anyLayoutDirty()) << f.name;
    }
}

ContainerLayout::Type rowType = ContainerLayout::Row;

// Takes a plain integer so that tests can pass values outside the enum, such as 7 and -1, which
// must lay out like 0.
auto type(int32_t t, std::function<void(ContainerLayout&)> more = {}) {
    return [t, more = std::move(more)](ContainerLayout& l) {
        l.type = t;
        if (more) {
            more(l);
        }
    };
}

TEST(UiLayoutTest, NoneLayoutFillsPositionsAndBoxes) {
    // In the first row padding leaves 5..195 across and the margin of 10 takes it to 15..185. In
    // the second, 200 - 2 * 150 is negative, so the size is held at zero.
    const Fixture fixtures[] = {
        {"fill with padding", {200, 100}, type(0, [](auto& l) { l.padding = {5, 5, 5, 5}; }),
         {margins(10)}, {{15, 15, 185, 85}}},
        {"margins larger than the area", {200, 100}, type(0), {margins(150)}, {{150, 150, 150, 150}}},
        {"auto height ignores the position", {200, 100}, type(0),
         {sized(50, 0, [](auto& e) {
             e.item.hasPosition = true;
             e.item.position = Point(20, 30);
             // Automatic height takes the full 100 of the area without subtracting the y position,
             // so the bottom lands at 30 + 100 = 130, below the container.
             e.item.autoHeight = true;
         })},
         {{20, 30, 70, 130}}},
        {"position with minimum and maximum", {200, 100}, type(0),
         {sized(10, 500, [](auto& e) {
             e.item.hasPosition = true;
             // The minimum lifts the width from 10 to 40 and the maximum then cuts it to 30.
             e.item.minSize = Point(40, 0);
             e.item.maxSize = Point(30, 60);
         })},
         {{0, 0, 30, 60}}},
        {"box corners normalised, margins inside", {200, 100}, type(0),
         {margins(5, [](auto& e) {
             e.item.hasAabb = true;
             e.item.aabb.min = Point(100, 80);
             e.item.aabb.max = Point(20, 10);
         })},
         {{25, 15, 95, 75}}},
    };
    for (const Fixture& f : fixtures) {
        run(f);
    }
}

// Growing shares the 200 free units 1 to 3, giving widths 50 + 50 and 50 + 150. Space between
// splits 150 free units over two gaps, so the second child starts at 50 + 75; a lone child has no
// gap and stays at 0. Cross alignment works within the tallest child's 40, not the container's
// 100: a centred child of 20 with margins of 5 has 10 to spare and starts at 5 + 5.
TEST(UiLayoutTest, FlowLayoutWrapsGrowsJustifiesAndAligns) {
    const auto wrapRow = type(rowType, [](auto& l) {
        l.gap = 10;
        l.wrap = true;
    });
    // In the first row two children take 100 + 10 + 100 = 210; a third would need 320 of 300, so
    // it starts a line at y = 20 + 10.
    const Fixture fixtures[] = {
        {"row wraps the third child", {300, 100}, wrapRow,
         {sized(100, 20), sized(100, 20), sized(100, 20)},
         {{0, 0, 100, 20}, {110, 0, 210, 20}, {0, 30, 100, 50}}},
        {"row without wrap overflows", {300, 100}, type(rowType, [](auto& l) { l.gap = 10; }),
         {sized(100, 20), sized(100, 20), sized(100, 20)},
         {{0, 0, 100, 20}, {110, 0, 210, 20}, {220, 0, 320, 20}}},
        {"wrap limit", {300, 100}, type(rowType, [](auto& l) {
             l.wrap = true;
             // Both children would fit in one line, so only the limit moves the second down.
             l.wrapLimit = 1;
         }),
         {sized(10, 20), sized(10, 20)}, {{0, 0, 10, 20}, {0, 20, 10, 40}}},
        {"grow shares free space", {300, 100}, type(rowType),
         {sized(50, 0, [](auto& e) { e.item.flexGrow = 1; }), sized(50, 0, [](auto& e) { e.item.flexGrow = 3; })},
         {{0, 0, 100, 100}, {100, 0, 300, 100}}},
        {"space between", {300, 100}, type(rowType, [](auto& l) { l.justifyContent = 3; }),
         {sized(50, 10), sized(50, 10), sized(50, 10)},
         {{0, 0, 50, 10}, {125, 0, 175, 10}, {250, 0, 300, 10}}},
        {"space between with one child", {300, 100}, type(rowType, [](auto& l) { l.justifyContent = 3; }),
         {sized(50, 10)}, {{0, 0, 50, 10}}},
        {"centre and end justification", {300, 100}, type(rowType, [](auto& l) { l.justifyContent = 1; }),
         {sized(100, 10)}, {{100, 0, 200, 10}}},
        {"cross alignment start, centre, end", {300, 100}, type(rowType),
         {sized(10, 40), margins(5, sized(10, 20)), margins(5, sized(10, 20, [](auto& e) { e.item.alignSelf = 1; })),
          margins(5, sized(10, 20, [](auto& e) { e.item.alignSelf = 2; }))},
         {{0, 0, 10, 40}, {15, 5, 25, 25}, {35, 10, 45, 30}, {55, 15, 65, 35}}},
        {"wrapped column places lines side by side", {300, 100}, type(ContainerLayout::Column, [](auto& l) {
             // 60 + 5 + 60 exceeds the height of 100, so each child gets its own line, starting at
             // x = 0, 30 + 5 and 75 + 5.
             l.wrap = true;
             l.gap = 5;
         }),
         {sized(30, 60), sized(40, 60), sized(30, 60)},
         {{0, 0, 30, 60}, {35, 0, 75, 60}, {80, 0, 110, 60}}},
        {"column stretches the cross axis only", {300, 100}, type(ContainerLayout::Column),
         {margins(10, sized(0, 20))}, {{10, 10, 290, 30}}},
    };
    for (const Fixture& f : fixtures) {
        run(f);
    }
}

TEST(UiLayoutTest, GridDerivesColumnsAndPlacesCells) {
    const auto grid = [](std::function<void(ContainerLayout&)> more = {}) { return type(ContainerLayout::Grid, std::move(more)); };
    const auto gapped = grid([](auto& l) { l.columnGap = 10; });
    // Four children of 90 with gaps of 10 need 390 of 400; five would need 490, hence four
    // columns. The columns then share the whole width: (400 - 30) / 4 = 92.5 each, a step of 102.5
    // with the gap, while the children keep their 90.
    const Fixture fixtures[] = {
        {"four columns fit", {400, 100}, gapped,
         {sized(90, 0), sized(90, 0), sized(90, 0), sized(90, 0)},
         {{0, 0, 90, 100}, {102.5f, 0, 192.5f, 100}, {205, 0, 295, 100}, {307.5f, 0, 397.5f, 100}}},
        {"fifth child makes a second row", {400, 100}, gapped,
         {sized(90, 0), sized(90, 0), sized(90, 0), sized(90, 0), sized(90, 0)},
         {{0, 0, 90, 50}, {102.5f, 0, 192.5f, 50}, {205, 0, 295, 50}, {307.5f, 0, 397.5f, 50}, {0, 50, 90, 100}}},
        {"explicit cell keeps the cursor", {200, 100}, grid([](auto& l) { l.gridColumns = 2; }),
         {[](auto& e) {
              // Cells are numbered from 1, and a child placed by hand does not use one up: the
              // next two start at the first cell, and the last of them lands on this child's cell.
              e.item.gridColumn = 2;
              e.item.gridRow = 1;
          },
          [](auto&) {}, [](auto&) {}},
         {{100, 0, 200, 50}, {0, 0, 100, 50}, {100, 0, 200, 50}}},
        {"spans and margins", {200, 100}, grid([](auto& l) {
             l.gridColumns = 2;
             l.gridRows = 2;
         }),
         {margins(5, [](auto& e) { e.item.gridColumnSpan = 2; })}, {{5, 5, 195, 45}}},
        {"centre in x, end in y", {200, 100}, grid([](auto& l) {
             l.gridColumns = 2;
             l.gridRows = 1;
             // In a grid, align works along x and justify along y: (100 - 20) / 2 = 40 and 100 -
             // 10 = 90.
             l.gridAlignItems = 1;
             l.gridJustifyItems = 2;
         }),
         {sized(20, 10)}, {{40, 90, 60, 100}}},
    };
    for (const Fixture& f : fixtures) {
        run(f);
    }
}

TEST(UiLayoutTest, HostileNumbersCountAsZeroOrAreClampedToTheGrid) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr int32_t huge = std::numeric_limits<int32_t>::max();
    const auto grid = [](std::function<void(ContainerLayout&)> more) {
        return type(ContainerLayout::Grid, std::move(more));
    };
    const auto twoByTwo = grid([](auto& l) {
        l.gridColumns = 2;
        l.gridRows = 2;
    });
    // A span is cut to the grid's column or row count, not to the cells left, so the third child
    // below runs from x = 100 to 300. The cursor moves on by the cut column span: counted from 0
    // the children start at cells 0, 2, 3 and 5, the last being in a third row below the grid.
    const auto spans = [](int32_t columns, int32_t rows) {
        return [=](UiElement& e) {
            e.item.gridColumnSpan = columns;
            e.item.gridRowSpan = rows;
        };
    };
    const Fixture fixtures[] = {
        {"derived columns with a NaN gap", {400, 100}, grid([](auto& l) { l.gap = nan; }),
         {sized(100, 0), sized(100, 0), sized(100, 0), sized(100, 0)},
         {{0, 0, 100, 100}, {100, 0, 200, 100}, {200, 0, 300, 100}, {300, 0, 400, 100}}},
        {"infinite gaps", {200, 100}, grid([](auto& l) {
             l.gridColumns = 2;
             l.gridRows = 2;
             l.gap = nan;
             l.columnGap = inf;
             l.rowGap = -inf;
         }),
         {[](auto&) {}, [](auto&) {}, [](auto&) {}},
         {{0, 0, 100, 50}, {100, 0, 200, 50}, {0, 50, 100, 100}}},
        {"derived columns of an infinite width with gap minus infinity", {inf, 100},
         grid([](auto& l) { l.gap = -inf; }), {sized(20, 10)}, {{0, 0, 20, 10}}},
        {"spans beyond the grid", {200, 100}, twoByTwo,
         {spans(huge, huge), [](auto&) {}, spans(huge, 1), [](auto&) {}},
         {{0, 0, 200, 100}, {0, 50, 100, 100}, {100, 50, 300, 100}, {100, 100, 200, 150}}},
        {"unknown type scrolled", {200, 100}, type(7),
         {sized(200, 300, [](auto& e) { e.item.hasPosition = true; })}, {{0, -50, 200, 250}},
         [](UiElement& e) {
             // The child is 200 higher than the container, so the offset of 50 is within range and
             // shifts it to -50.
             e.scrollEnabled = true;
             e.scrollOffset = Point(0, 50);
         }},
        {"negative type fills", {200, 100}, type(-1), {margins(10)}, {{10, 10, 190, 90}}},
        {"sizes, margins, paddings and grow", {200, 100},
         type(rowType, [](auto& l) { l.padding = {nan, inf, -inf, nan}; }),
         {sized(inf, 20), margins(inf, sized(50, 10, [](auto& e) { e.item.flexGrow = nan; })),
          sized(30, 10, [](auto& e) { e.item.minSize = Point(inf, -inf); })},
         {{0, 0, 0, 20}, {0, 0, 50, 10}, {50, 0, 80, 10}}},
        {"positions and boxes", {200, 100}, type(0),
         {sized(20, 20, [](auto& e) {
              e.item.hasPosition = true;
              e.item.position = Point(inf, 10);
          }),
          [](auto& e) {
              // Infinite coordinates become 0 before the corners are sorted: (0, 5) and (40, 0)
              // give 0..40 by 0..5.
              e.item.hasAabb = true;
              e.item.aabb.min = Point(-inf, 5);
              e.item.aabb.max = Point(40, inf);
          }},
         {{0, 10, 20, 30}, {0, 0, 40, 5}}},
    };
    for (const Fixture& f : fixtures) {
        run(f);
    }
}

TEST(UiLayoutTest, RootsCoverTheCanvasWhateverTheirSettings) {
    UiTree tree(Point(1920, 1080));
    const int32_t root = tree.root();
    tree.at(root).item.size = Point(10, 10);
    tree.at(root).item.margin = {5, 5, 5, 5};
    tree.at(root).item.hasPosition = true;
    tree.at(root).enabled = false;
    tree.ui->performLayout();
    EXPECT_EQ(tree.at(root).bounds.min, Point(0, 0));
    EXPECT_EQ(tree.at(root).bounds.max, Point(1920, 1080));
}

TEST(UiLayoutTest, ScrollContainersClampTheOffsetAndShiftTheirSubtrees) {
    UiTree tree(Point(100, 100));
    const int32_t root = tree.root();
    UiElement& scroller = tree.at(root);
    scroller.scrollEnabled = true;
    scroller.scrollOffset = Point(30, 500);
    const int32_t content = tree.child(root);
    tree.at(content).item.hasPosition = true;
    tree.at(content).item.size = Point(50, 250);
    tree.at(content).item.margin.bottom = 10;
    const int32_t leaf = tree.child(content);
    tree.ui->performLayout();

    // The content reaches 250 + 10 of margin, 160 more than the view of 100. Across, 50 fits, so
    // the limit is 0 and the offset of 30 is dropped.
    EXPECT_EQ(tree.at(root).scrollLimit, Point(0, 160));
    EXPECT_EQ(tree.at(root).scrollOffset, Point(0, 160));
    EXPECT_EQ(tree.at(content).bounds.min, Point(0, -160));
    // The leaf fills the content and moves with it: -160 + 250 = 90.
    EXPECT_EQ(tree.at(leaf).bounds.max, Point(50, 90));

    // Scrolling switched off leaves children in place and the limit at zero.
    tree.at(root).scrollEnabled = false;
    tree.ui->markLayoutDirty(tree.at(root));
    tree.ui->performLayout();
    EXPECT_EQ(tree.at(root).scrollLimit, Point(0, 0));
    EXPECT_EQ(tree.at(content).bounds.min, Point(0, 0));
}

TEST(UiLayoutTest, DisabledChildrenKeepTheirBoundsAndTakeNoSpace) {
    UiTree tree(Point(300, 100));
    const int32_t root = tree.root();
    tree.at(root).layout.type = ContainerLayout::Row;
    const int32_t hidden = tree.child(root);
    const int32_t shown = tree.child(root);
    tree.at(hidden).item.size = Point(100, 10);
    tree.at(shown).item.size = Point(100, 10);
    tree.at(hidden).enabled = false;
    // Recognisable values, so a pass that wrote to the hidden child would show.
    tree.at(hidden).bounds = AABB(Point(1, 2), Point(3, 4));
    tree.ui->performLayout();
    EXPECT_EQ(tree.at(hidden).bounds.max, Point(3, 4));
    EXPECT_EQ(tree.at(shown).bounds.min, Point(0, 0));
}

TEST(UiLayoutTest, ChildSizeLetsTheMaximumWinOverTheMinimum) {
    UiElement element;
    // The minimum lifts -5 to 40 and the maximum cuts that to 30; in y a maximum of 0 means no
    // limit, so the 50 stays.
    element.item.size = Point(-5, 50);
    element.item.minSize = Point(40, 0);
    element.item.maxSize = Point(30, 0);
    EXPECT_EQ(Vorel::UiLayout::getChildSize(element), Point(30, 50));
}

} // namespace

/*
 * Checks that laying out only what changed ends in exactly the state a full pass gives. Two
 * identical trees get the same steps; after each step the first runs performLayout(), which works
 * from the dirty marks, and the second runs layoutEverything(). At the end the elements are
 * compared bit by bit. Steps that write settings mark the element afterwards, while those that
 * call attach() or destroyElement() add no mark and rely on these methods to make it.
 */
#include "tests/ui/UiTreeFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using UiTest::UiTree;
using Vorel::ContainerLayout;
using Vorel::UiElement;
using Vorel::UserInterface;

// The elements of the test tree, by role; ids are the same in every copy.
struct Parts {
    int32_t root = 0;
    int32_t row = 0;
    std::vector<int32_t> rowItems;
    int32_t grid = 0;
    std::vector<int32_t> gridItems;
    int32_t scroller = 0;
    int32_t scrolled = 0;
    int32_t free = 0;
    int32_t freeChild = 0;
};

int32_t sizedChild(UiTree& tree, int32_t parent, Point size) {
    const int32_t id = tree.child(parent);
    tree.at(id).item.size = size;
    return id;
}

// A column of a wrapping row, a grid, a scroll container and a container
// whose child is placed by position, each with something below it.
Parts build(UiTree& tree) {
    Parts parts;
    parts.root = tree.root();
    tree.at(parts.root).layout.type = ContainerLayout::Column;
    tree.at(parts.root).layout.gap = 3;
    parts.row = sizedChild(tree, parts.root, Point(0, 60));
    tree.at(parts.row).layout.type = ContainerLayout::Row;
    tree.at(parts.row).layout.wrap = true;
    tree.at(parts.row).layout.gap = 2;
    for (int i = 0; i < 12; ++i) {
        // The widths differ, so changing one item can move the line breaks: five items take 162.5
        // + 4 * 2 = 170.5 of 200, and the sixth, 35.5 wide plus a gap, starts a new line.
        const int32_t item = sizedChild(tree, parts.row, Point(30.5f + static_cast<float>(i), 20));
        sizedChild(tree, item, Point(5, 5));
        parts.rowItems.push_back(item);
    }
    parts.grid = sizedChild(tree, parts.root, Point(0, 90));
    tree.at(parts.grid).layout.type = ContainerLayout::Grid;
    tree.at(parts.grid).layout.gridColumns = 3;
    for (int i = 0; i < 7; ++i) {
        const int32_t item = tree.child(parts.grid);
        tree.child(item);
        parts.gridItems.push_back(item);
    }
    parts.scroller = sizedChild(tree, parts.root, Point(0, 40));
    tree.at(parts.scroller).scrollEnabled = true;
    tree.at(parts.scroller).layout.type = ContainerLayout::Column;
    for (int i = 0; i < 5; ++i) {
        // Ends up naming the last of five children, whose total of 125 exceeds the container's
        // height of 40 and leaves 85 to scroll.
        parts.scrolled = sizedChild(tree, parts.scroller, Point(50, 25));
        sizedChild(tree, parts.scrolled, Point(0, 0));
    }
    parts.free = sizedChild(tree, parts.root, Point(0, 50));
    parts.freeChild = sizedChild(tree, parts.free, Point(10, 10));
    tree.at(parts.freeChild).item.hasPosition = true;
    tree.child(parts.freeChild);
    return parts;
}

// A change as the UI's callers make it: settings written, the element marked.
using Change = std::function<void(UserInterface&, const Parts&)>;

// Looks the element up on each call, since one Change is applied to both trees. Marking comes
// last, and without it the partial pass would not know of the write.
Change mark(std::function<void(UiElement&)> write, std::function<int32_t(const Parts&)> which) {
    return [write, which](UserInterface& ui, const Parts& parts) {
        UiElement& element = *ui.findElement(which(parts));
        write(element);
        ui.markLayoutDirty(element);
    };
}

struct Case {
    std::string name;
    // Each step is laid out before the next.
    std::vector<Change> steps;
};

// Compares bytes because == would let -0.0 pass for 0.0, which the minus zero case is there to
// catch, and would call two identical NaNs different.
bool sameBits(const UiElement& a, const UiElement& b) {
    return std::memcmp(&a.bounds, &b.bounds, sizeof(a.bounds)) == 0 &&
           std::memcmp(&a.scrollOffset, &b.scrollOffset, sizeof(a.scrollOffset)) == 0 &&
           std::memcmp(&a.scrollLimit, &b.scrollLimit, sizeof(a.scrollLimit)) == 0;
}

TEST(UiRelayoutTest, LayingOutWhatChangedEndsAsAWholePassDoes) {
    const auto rowItem = [](size_t i) { return [i](const Parts& p) { return p.rowItems[i]; }; };
    const auto gridItem = [](size_t i) { return [i](const Parts& p) { return p.gridItems[i]; }; };
    const std::vector<Case> cases = {
        {"size", {mark([](UiElement& e) { e.item.size.x = 61; }, rowItem(3))}},
        {"margin", {mark([](UiElement& e) { e.item.margin.left = 7; }, gridItem(2))}},
        {"size to minus zero", {mark([](UiElement& e) { e.item.size = Point(-0.0f, -0.0f); }, rowItem(0))}},
        {"hidden", {mark([](UiElement& e) { e.enabled = false; }, rowItem(1))}},
        {"hidden container",
         {mark([](UiElement& e) { e.enabled = false; }, [](const Parts& p) { return p.row; })}},
        {"changed while hidden, then shown",
         {mark([](UiElement& e) { e.enabled = false; }, [](const Parts& p) { return p.row; }),
          mark([](UiElement& e) { e.item.size.x = 90; }, rowItem(5)),
          mark([](UiElement& e) { e.enabled = true; }, [](const Parts& p) { return p.row; })}},
        {"reparented",
         {[](UserInterface& ui, const Parts& p) {
             // The item leaves one container and enters another, so both have to be laid out
             // again.
             ui.attach(p.grid, static_cast<uint64_t>(p.rowItems[4]));
         }}},
        {"made a root",
         {[](UserInterface& ui, const Parts& p) { ui.attach(p.gridItems[1]); }}},
        {"destroyed", {[](UserInterface& ui, const Parts& p) { ui.destroyElement(p.rowItems[2]); }}},
        {"grid span", {mark([](UiElement& e) { e.item.gridColumnSpan = 2; }, gridItem(0))}},
        {"grid cell", {mark([](UiElement& e) { e.item.gridRow = 3; }, gridItem(6))}},
        {"container padding",
         {mark([](UiElement& e) { e.layout.padding.top = 4; }, [](const Parts& p) { return p.grid; })}},
        {"scrolled",
         {mark([](UiElement& e) { e.scrollOffset = Point(0, 70); },
               [](const Parts& p) { return p.scroller; })}},
        {"position",
         {mark([](UiElement& e) { e.item.position = Point(12, 9); }, [](const Parts& p) { return p.freeChild; })}},
        {"order", {[](UserInterface& ui, const Parts& p) {
             // Order decides the place among siblings, so the parents are resorted before the
             // layout is marked stale.
             ui.findElement(p.rowItems[0])->item.order = 5;
             ui.resortContainingParents(p.rowItems[0]);
             ui.markLayoutDirty(*ui.findElement(p.rowItems[0]));
         }}},
    };
    for (const Case& test : cases) {
        UiTree changed(Point(200, 300));
        UiTree whole(Point(200, 300));
        const Parts parts = build(changed);
        build(whole);
        // Brings both trees to a finished layout first, so the next partial pass has only the
        // step's own changes to go on.
        changed.ui->performLayout();
        whole.ui->layoutEverything();
        for (const Change& step : test.steps) {
            step(*changed.ui, parts);
            step(*whole.ui, parts);
            changed.ui->performLayout();
            whole.ui->layoutEverything();
        }
        EXPECT_FALSE(changed.ui->anyLayoutDirty()) << test.name;
        // Goes over ids rather than walking the tree, so that hidden, moved and destroyed elements
        // are covered too. The two trees must agree on which ids exist before b may be read, as
        // only a is checked for null below.
        for (int32_t id = 1; id <= changed.ui->nextId; ++id) {
            const UiElement* a = changed.ui->findElement(id);
            const UiElement* b = whole.ui->findElement(id);
            ASSERT_EQ(a == nullptr, b == nullptr) << test.name << ", element " << id;
            if (a) {
                EXPECT_TRUE(sameBits(*a, *b)) << test.name << ", element " << id;
            }
        }
    }
}

} // namespace

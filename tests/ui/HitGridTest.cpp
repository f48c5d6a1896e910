#include "tests/ui/UiTreeFixture.h"
#include "ui/HitGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using UiTest::UiTree;
using Vorel::HitGrid;
using Vorel::UiElement;

// Children of every shape a layout can give: a dense list, overlapping and
// nested boxes, empty and inverted ones, huge and non-finite corners.
std::vector<UiElement> oddChildren() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-20, 220);
    std::uniform_int_distribution<int> extent(0, 60);
    std::vector<UiElement> children(300);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Point at(static_cast<float>(coordinate(random)), static_cast<float>(coordinate(random)));
        children[i].bounds = AABB(at, at + Point(static_cast<float>(extent(random)),
                                                 static_cast<float>(extent(random))));
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    children[3].bounds = AABB(Point(nan, 0), Point(10, 10));
    children[4].bounds = AABB(Point(0, 0), Point(infinity, 10));
    children[5].bounds = AABB(Point(-1e30f, -1e30f), Point(1e30f, 1e30f));
    children[6].bounds = AABB(Point(50, 50), Point(50, 50));
    return children;
}

std::vector<UiElement*> pointers(std::vector<UiElement>& children) {
    std::vector<UiElement*> listed;
    for (UiElement& child : children) {
        listed.push_back(&child);
    }
    return listed;
}

// Every child containing the point is a candidate, and candidates keep the
// children's order: a grid gives what looking at each child would.
void expectSameHits(const HitGrid& grid, const std::vector<UiElement*>& children, Point point) {
    std::vector<const UiElement*> containing;
    for (const UiElement* child : children) {
        if (child->contains(point)) {
            containing.push_back(child);
        }
    }
    std::vector<const UiElement*> found;
    for (const UiElement* candidate : grid.candidatesAt(point)) {
        if (candidate->contains(point)) {
            found.push_back(candidate);
        }
    }
    EXPECT_EQ(found, containing) << "at (" << point.x << ", " << point.y << ")";
}

TEST(HitGridTest, CandidatesHoldEveryChildContainingThePointInOrder) {
    std::vector<UiElement> children = oddChildren();
    const std::vector<UiElement*> listed = pointers(children);
    const HitGrid grid(listed);
    EXPECT_GT(grid.cellCount(), 1u);
    // Whole and half coordinates land on the children's edges and between them.
    for (float y = -25.0f; y <= 290.0f; y += 0.5f) {
        for (float x = -25.0f; x <= 290.0f; x += 2.5f) {
            expectSameHits(grid, listed, Point(x, y));
        }
    }
    for (const Point odd : {Point(std::numeric_limits<float>::quiet_NaN(), 5.0f),
                            Point(1e30f, 1e30f), Point(-1e30f, 0.0f)}) {
        expectSameHits(grid, listed, odd);
    }
}

TEST(HitGridTest, ALongListLooksAtAFewChildrenAndWideChildrenKeepTheListsShort) {
    std::vector<UiElement> rows(1000);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const float top = 16.0f * static_cast<float>(i);
        rows[i].bounds = AABB(Point(0, top), Point(200, top + 16));
    }
    const HitGrid list(pointers(rows));
    EXPECT_LE(list.candidatesAt(Point(100, 8000)).size(), 8u);

    // Every child covering everything: one cell, not a thousand lists of all.
    std::vector<UiElement> layers(1000);
    for (UiElement& layer : layers) {
        layer.bounds = AABB(Point(0, 0), Point(200, 100));
    }
    const HitGrid stacked(pointers(layers));
    EXPECT_LE(stacked.cellCount(), 16u);
    EXPECT_EQ(stacked.candidatesAt(Point(10, 10)).size(), 1000u);
}

// The deepest, last enabled hit target under enabled ancestors that all
// contain the point: what hit testing must find, looked up by id.
int32_t expectedHit(UiTree& tree, int32_t id, Point point) {
    const UiElement& element = tree.at(id);
    if (!element.enabled || !element.contains(point)) {
        return -1;
    }
    int32_t hit = element.hitTarget ? id : -1;
    for (const uint64_t child : element.children) {
        if (const int32_t found = expectedHit(tree, static_cast<int32_t>(child), point); found != -1) {
            hit = found;
        }
    }
    return hit;
}

// A column of 120 rows with a button in every third one, and boxes placed
// over it.
struct LongList : UiTree {
    int32_t top = root();
    int32_t list = child(top);
    std::vector<int32_t> rows;

    LongList()
        : UiTree(Point(400.0f, 2000.0f)) {
        at(list).layout.type = Vorel::ContainerLayout::Column;
        for (int i = 0; i < 120; ++i) {
            const int32_t row = child(list);
            at(row).item.size = Point(300.0f, 15.0f);
            at(row).hitTarget = true;
            if (i % 3 == 0) {
                const int32_t button = child(row);
                at(button).item.size = Point(20.0f, 10.0f);
                at(button).hitTarget = true;
            }
            rows.push_back(row);
        }
        for (int i = 0; i < 20; ++i) {
            const int32_t over = child(list);
            at(over).item.hasPosition = true;
            at(over).item.position = Point(static_cast<float>(13 * i), static_cast<float>(90 * i));
            at(over).item.size = Point(40.0f, 40.0f);
            at(over).hitTarget = i % 2 == 0;
        }
    }

    // Each point twice: the second hit test of a layout goes through the grid.
    void expectHitsAsDefined(const char* stage) {
        for (int pass = 0; pass < 2; ++pass) {
            for (float y = -1.0f; y < 1900.0f; y += 7.5f) {
                for (float x = -1.0f; x < 320.0f; x += 19.0f) {
                    const Point point(x, y);
                    ASSERT_EQ(ui->findAt(point), expectedHit(*this, top, point))
                        << stage << " at (" << x << ", " << y << ")";
                }
            }
        }
    }
};

TEST(HitGridTest, HitsFollowTheTreeThroughLayoutsAndChangesBetweenThem) {
    LongList tree;
    // A frame lays out and orders the tree, which hit testing then uses.
    tree.ui->prepareAndComputeCombinedHash(0.0);
    tree.expectHitsAsDefined("laid out");

    // Changes that take effect without a new layout.
    tree.at(tree.rows[9]).enabled = false;
    tree.at(tree.rows[12]).hitTarget = false;
    tree.expectHitsAsDefined("disabled and no longer a target");
    const int32_t late = tree.child(tree.list);
    tree.at(late).bounds = AABB(Point(0, 0), Point(400, 2000));
    tree.at(late).hitTarget = true;
    tree.expectHitsAsDefined("attached, not laid out");
    tree.ui->destroyElement(late);
    tree.ui->destroyElement(tree.rows[30]);
    tree.expectHitsAsDefined("destroyed");
    tree.ui->prepareAndComputeCombinedHash(0.0);
    tree.expectHitsAsDefined("destroyed, then laid out");

    // Changes that move the rows.
    tree.at(tree.rows[0]).item.size = Point(300.0f, 200.0f);
    tree.ui->markLayoutDirty(tree.at(tree.rows[0]));
    tree.ui->prepareAndComputeCombinedHash(0.0);
    tree.expectHitsAsDefined("a row grew");
    tree.at(tree.rows[50]).item.order = -1;
    tree.ui->resortContainingParents(tree.rows[50]);
    tree.ui->prepareAndComputeCombinedHash(0.0);
    tree.expectHitsAsDefined("a row moved to the front");
}

} // namespace

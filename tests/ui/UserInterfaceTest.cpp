/*
 * Checks how a UI derives its scale and canvas from an output and a design size, when elements are
 * marked for layout, which element lies under a point, and how window handlers become input
 * targets. The tests build a tree, change it through `ui` calls or by writing element fields
 * directly, and read the result from fields and queries. Marks outlive the call that set them and
 * go away in performLayout(), so a test that looks for a new mark runs a pass first.
 */
#include "tests/ui/UiTreeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using UiTest::UiTree;
using Mode = Vorel::UserInterface::UiScaleMode;

// One row of the table: output, design and mode go in, scale and canvas are expected. The canvas
// is the output divided by the scale, as 1920x1200 at 10/9 gives 1728x1080.
struct ScalingCase {
    Point output;
    Point design;
    Mode mode;
    float scale;
    Point canvas;
};

TEST(UserInterfaceTest, ScaleModesDeriveScaleAndCanvas) {
    // Expand takes the smaller axis ratio: 1920x1200 over 1920x1080 gives 1 and 10/9, so the scale
    // is 1 and the canvas grows to 1200 high. A zero design side counts as 1, hence min(300, 200)
    // = 200. An unknown mode acts like Fixed, and an output of 0 by -4 still yields a 1x1 canvas.
    const ScalingCase cases[] = {
        {{2560, 1440}, {1920, 1080}, Mode::Expand, 4.0f / 3.0f, {1920, 1080}},
        {{2560, 1440}, {1920, 1080}, Mode::MatchWidth, 4.0f / 3.0f, {1920, 1080}},
        {{2560, 1440}, {1920, 1080}, Mode::MatchHeight, 4.0f / 3.0f, {1920, 1080}},
        {{1920, 1200}, {1920, 1080}, Mode::Expand, 1.0f, {1920, 1200}},
        {{1920, 1200}, {1920, 1080}, Mode::MatchHeight, 10.0f / 9.0f, {1728, 1080}},
        {{960, 600}, {1920, 1080}, Mode::MatchWidth, 0.5f, {1920, 1200}},
        {{300, 200}, {0, 0}, Mode::Expand, 200.0f, {1.5f, 1}},
        {{300, 200}, {1920, 1080}, Mode::Fixed, 1.0f, {300, 200}},
        {{300, 200}, {1920, 1080}, static_cast<Mode>(9), 1.0f, {300, 200}},
        {{0, -4}, {1920, 1080}, Mode::Fixed, 1.0f, {1, 1}},
    };
    for (const ScalingCase& c : cases) {
        UiTree tree(c.output);
        tree.ui->setUiScaling(c.design, c.mode);
        EXPECT_FLOAT_EQ(tree.ui->uiScale, c.scale) << static_cast<int>(c.mode) << " " << c.output.x;
        // The tolerance takes up the rounding of a division by scales such as 4/3, which a float
        // cannot hold exactly.
        EXPECT_NEAR(tree.ui->canvasSize.x, c.canvas.x, 1e-3) << static_cast<int>(c.mode) << " " << c.output.x;
        EXPECT_NEAR(tree.ui->canvasSize.y, c.canvas.y, 1e-3) << static_cast<int>(c.mode) << " " << c.output.x;
    }
}

TEST(UserInterfaceTest, OnlyACanvasChangeMarksElementsDirty) {
    UiTree tree(Point(400, 300));
    const int32_t id = tree.root();
    // Clears the marks left by creating and attaching, so that a mark seen below comes from the
    // calls in between.
    tree.ui->performLayout();
    tree.ui->setOutputSize(Point(400, 300));
    EXPECT_FALSE(tree.at(id).layoutDirty);
    // Under Fixed the design size does not count: the canvas is still 400x300, so no element needs
    // a new layout.
    tree.ui->setUiScaling(Point(1920, 1080), Mode::Fixed);
    EXPECT_FALSE(tree.at(id).layoutDirty);
    tree.ui->setOutputSize(Point(500, 300));
    EXPECT_TRUE(tree.at(id).layoutDirty);
    EXPECT_TRUE(tree.ui->anyLayoutDirty());
}

// Detached and destroyed elements count as well: a pass after them clears
// what they left, so the next frame needs none.
TEST(UserInterfaceTest, ALayoutPassClearsEveryMarkSinceTheLastOne) {
    UiTree tree(Point(400, 300));
    tree.root();
    // Never attached, so a pass that walked down from the roots alone would leave its mark
    // standing.
    const int32_t detached = tree.ui->createElement();
    EXPECT_TRUE(tree.ui->anyLayoutDirty());
    tree.ui->performLayout();
    EXPECT_FALSE(tree.ui->anyLayoutDirty());
    EXPECT_FALSE(tree.at(detached).layoutDirty);
    tree.ui->markLayoutDirty(tree.at(detached));
    EXPECT_TRUE(tree.ui->anyLayoutDirty());
    // The element is gone before the pass runs; what its creation and removal marked must not keep
    // anyLayoutDirty() true.
    tree.ui->destroyElement(tree.ui->createElement());
    tree.ui->performLayout();
    EXPECT_FALSE(tree.ui->anyLayoutDirty());
    EXPECT_FALSE(tree.at(detached).layoutDirty);
}

// Root 1 covers the canvas; 2 and 3 overlap inside it; 4 is a child of 3
// that reaches outside it.
struct HitTree : UiTree {
    // Ids follow creation order, so root, left, right and inner are the 1, 2, 3 and 4 that the
    // tests write as numbers.
    HitTree()
        : UiTree(Point(100, 100)) {
        const int32_t root = this->root();
        const int32_t left = child(root);
        const int32_t right = child(root);
        const int32_t inner = child(right);
        at(root).layout.type = Vorel::ContainerLayout::None;
        place(left, {10, 10}, {60, 60});
        place(right, {40, 40}, {90, 90});
        // Relative to the parent's corner: 40 - 30 and 40 + 20 make it span 10 to 60 on the
        // canvas, partly outside its parent's 40 to 90.
        place(inner, {-30, -30}, {20, 20});
        for (const int32_t id : {left, right, inner}) {
            at(id).hitTarget = true;
        }
        ui->performLayout();
    }
    void place(int32_t id, Point min, Point max) {
        at(id).item.hasAabb = true;
        at(id).item.aabb = AABB(min, max);
    }
};

TEST(UserInterfaceTest, HitTestingFindsTheDeepestLastTarget) {
    HitTree tree;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<Point, int32_t> cases[] = {
        {{5, 5}, -1},       // only the root, which is no hit target
        {{20, 20}, 2},      // first sibling
        {{50, 50}, 4},      // the later sibling's child wins over both
        {{65, 65}, 3},      // later sibling only
        {{30, 30}, 2},      // inside the child's box but outside its parent
        {{60, 20}, -1},     // right edge of 2 is outside
        {{100, 50}, -1},    // outside the canvas
    };
    for (const auto& [point, expected] : cases) {
        EXPECT_EQ(tree.ui->findAt(point), expected) << point.x << "," << point.y;
    }
    // A frame keeps the tree's order, through which later hits find children.
    tree.ui->prepareAndComputeCombinedHash(0.0);
    // The table runs again because the order kept by the frame has to give the same answers as the
    // search before it.
    for (const auto& [point, expected] : cases) {
        EXPECT_EQ(tree.ui->findAt(point), expected) << "after a frame " << point.x << "," << point.y;
    }
    // Point validation turns NaN into the origin, so build the NaN point raw.
    Point raw;
    raw.x = nan;
    raw.y = 20;
    // A comparison with NaN is false, so a check of the form "x < min means outside" would let
    // this point in. Its y of 20 lies within element 2, which leaves x to decide.
    EXPECT_EQ(tree.ui->findAt(raw), -1);

    // Changing the tree after a frame also shows that the kept order does not bring back a
    // detached child.
    tree.ui->detach(3, 4);
    EXPECT_EQ(tree.ui->findAt(Point(50, 50)), 3);
    tree.ui->attach(3, 4);
    // Disabling 3 takes its child 4 out as well, so the hit falls through to the earlier sibling.
    tree.at(3).enabled = false;
    EXPECT_EQ(tree.ui->findAt(Point(50, 50)), 2);
    tree.at(1).enabled = false;
    EXPECT_EQ(tree.ui->findAt(Point(20, 20)), -1);
}

TEST(UserInterfaceTest, WindowTargetsFollowOwnerKeysWithTheWindowOptions) {
    UiTree tree;
    int first = 0;
    int second = 0;
    auto handlers = std::make_shared<Vorel::InputHandlers>();
    (*handlers)[0] = [&](const Vorel::InputEvent&) { ++second; };
    auto other = std::make_shared<Vorel::InputHandlers>();
    (*other)[0] = [&](const Vorel::InputEvent&) { ++first; };
    // The keys are addresses of two locals, whose order in memory is not fixed. The test therefore
    // checks that targets come sorted by key, not whose target comes first.
    tree.ui->windowHandlers[&second] = handlers;
    tree.ui->windowHandlers[&first] = other;
    tree.ui->input.windowOptions.longPressMs = 900.0;

    const auto targets = tree.ui->input.windowTargets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_LT(targets[0].ownerKey, targets[1].ownerKey);
    for (const auto& target : targets) {
        // Element ids start at 1, so 0 cannot be mistaken for an element.
        EXPECT_EQ(target.elementId, 0);
        EXPECT_EQ(target.options.longPressMs, 900.0);
        EXPECT_FALSE(target.fallback);
        // Each handler raises its own counter, so two counts of 1 show that neither owner was
        // skipped or listed twice.
        target.handlers[0](Vorel::InputEvent{});
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

} // namespace

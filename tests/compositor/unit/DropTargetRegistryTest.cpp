/*
 * Checks how a drag position is matched to a registered drop target. Targets are kept per window
 * and element id, with -1 standing for the window itself. A lookup finds the element under the
 * point, climbs through its parents to the first registered one and falls back to the window's
 * target. DropUi supplies the small element tree that the lookups run against.
 */
#include "compositor/DropTargetRegistry.h"

#include "tests/ui/InputFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tesk::DropTargetRegistry;

// Leaves the local position at its default, since lookup fills that in for the target it returns.
TeskDrag::Target target(int32_t elementId, const std::string& type, uint32_t actions) {
    TeskDrag::Target made;
    made.elementId = elementId;
    made.mimeTypes = {type};
    made.actions = actions;
    return made;
}

// A canvas of 200 x 200 units: a panel over its left half holding a button
// in its top-left corner, and a plain box on the right.
struct DropUi : UiTest::InputUi {
    // The two pairs are the corners of a box on the canvas, so the button spans x 10 to 60 and y
    // 20 to 50. The layout pass comes last so that the boxes have their places before a lookup
    // tests points against them.
    DropUi() {
        panel = box(-1, {0, 0}, {100, 200});
        button = box(panel, {10, 20}, {60, 50});
        plain = box(-1, {100, 0}, {200, 200});
        ui->performLayout();
    }
    int32_t panel;
    int32_t button;
    int32_t plain;
};

// The id is -1 here as well as for a window's own target, so the empty type list is what tells a
// caller that nothing was found.
TEST(DropTargetRegistryTest, AWindowWithoutTargetsTakesNothing) {
    DropTargetRegistry registry;
    DropUi tree;
    const TeskDrag::Target found = registry.lookup(1, 20, 30, tree.ui.get());
    EXPECT_EQ(found.elementId, -1);
    EXPECT_TRUE(found.mimeTypes.empty());
    EXPECT_EQ(found.actions, 1u);
    EXPECT_EQ(found.localX, 0.0f);
}

// Window 2 registers the plain box, yet the lookup in window 1 over that box must not see it and
// falls through to window 1's own target.
TEST(DropTargetRegistryTest, TheNearestRegisteredElementUpTheHitPathTakesTheDrag) {
    DropTargetRegistry registry;
    DropUi tree;
    registry.set(1, target(tree.panel, "text/plain", 2));
    registry.set(1, target(-1, "text/uri-list", 1));
    registry.set(2, target(tree.plain, "image/png", 1));
    struct Case {
        float x;
        float y;
        int32_t element;
        const char* type;
        float localX;
        float localY;
    };
    const Case cases[] = {
        // Over the button: its parent panel is the registered one.
        {30, 40, tree.panel, "text/plain", 30, 40},
        {50, 150, tree.panel, "text/plain", 50, 150},
        // Over the unregistered box: the window's own target, at the surface position.
        {150, 40, -1, "text/uri-list", 150, 40},
    };
    for (const Case& c : cases) {
        const TeskDrag::Target found = registry.lookup(1, c.x, c.y, tree.ui.get());
        EXPECT_EQ(found.elementId, c.element) << c.x << "," << c.y;
        EXPECT_EQ(found.mimeTypes, std::vector<std::string>{c.type});
        EXPECT_EQ(found.localX, c.localX);
        EXPECT_EQ(found.localY, c.localY);
    }
    // The button is nearer to the point than its panel, so it now wins. Its left edge is at 10,
    // which makes the local x 30 - 10 = 20.
    registry.set(1, target(tree.button, "text/html", 1));
    EXPECT_EQ(registry.lookup(1, 30, 40, tree.ui.get()).localX, 20.0f);
    // Without a UI only the window's target is left.
    EXPECT_EQ(registry.lookup(1, 30, 40, nullptr).elementId, -1);
}

TEST(DropTargetRegistryTest, PositionsAreTestedOnTheScaledCanvas) {
    DropTargetRegistry registry;
    DropUi tree;
    tree.ui->uiScale = 2.0f;
    registry.set(1, target(tree.button, "text/plain", 1));
    // With a scale of 2 the surface point (100, 60) is (50, 30) on the canvas, inside the button.
    // Less its corner (10, 20) that leaves (40, 10), so local positions are in canvas units.
    const TeskDrag::Target found = registry.lookup(1, 100, 60, tree.ui.get());
    EXPECT_EQ(found.elementId, tree.button);
    EXPECT_EQ(found.localX, 40.0f);
    EXPECT_EQ(found.localY, 10.0f);
}

TEST(DropTargetRegistryTest, RemovedTargetsAndDestroyedElementsAreSkipped) {
    DropTargetRegistry registry;
    DropUi tree;
    registry.set(1, target(tree.button, "text/plain", 1));
    registry.set(1, target(tree.panel, "text/html", 1));
    tree.ui->destroyElement(tree.button);
    // The button's registration is still there, but its element is gone, so the panel beneath
    // takes the hit.
    EXPECT_EQ(registry.lookup(1, 30, 40, tree.ui.get()).elementId, tree.panel);
    registry.remove(1, tree.panel);
    // Removing an element or a window that was never registered has no effect.
    registry.remove(1, 77);
    registry.remove(9, 1);
    EXPECT_EQ(registry.lookup(1, 30, 40, tree.ui.get()).elementId, -1);
    registry.set(1, target(-1, "text/plain", 1));
    registry.set(3, target(-1, "text/plain", 1));
    registry.forgetWindow(1);
    EXPECT_TRUE(registry.lookup(1, 0, 0, nullptr).mimeTypes.empty());
    EXPECT_FALSE(registry.lookup(3, 0, 0, nullptr).mimeTypes.empty());
    registry.clear();
    EXPECT_TRUE(registry.lookup(3, 0, 0, nullptr).mimeTypes.empty());
}

} // namespace

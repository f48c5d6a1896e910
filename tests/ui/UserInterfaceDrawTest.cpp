/*
 * Checks what drawing a UI tree sends to its surface, by comparing a text log of clips, masks,
 * offscreen passes and element lines with the expected sequence. Tests build a DrawTree, set
 * element fields directly and usually call draw(), which empties the log, runs drawPrepared and
 * returns a copy of what was written. Surface and renderables write to one shared log, so the
 * position of an element's line between a clip and its unclip is checked as well. The prepare pass
 * is not called here, so a test has to set bounds and evaluate animations itself.
 */
#include "tests/ui/RecordingSurface.h"
#include "tests/ui/UiTreeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A tree whose elements draw into the surface's log, with bounds set by
// hand: drawing lays nothing out.
struct DrawTree : UiTest::UiTree {
    UiTest::RecordingSurface surface;

    // A negative parent makes a root, any other value makes a child of that element. The
    // renderable gets the surface's own log, which is what puts its lines in sequence with the
    // clip and mask lines.
    int32_t add(int32_t parent, const std::string& label, AABB bounds) {
        const int32_t id = parent < 0 ? root() : child(parent);
        at(id).renderable = std::make_shared<UiTest::LoggedRenderable>(label, surface.log);
        at(id).bounds = bounds;
        return id;
    }
    // Usable only while the element still holds the renderable add() gave it: the reference cast
    // throws std::bad_cast for another type, and a reset pointer must not be dereferenced.
    UiTest::LoggedRenderable& drawn(int32_t id) {
        return dynamic_cast<UiTest::LoggedRenderable&>(*at(id).renderable);
    }
    // Clearing first makes each returned log cover exactly one draw; returning a copy keeps it
    // intact when the next draw clears the surface's log.
    Log draw() {
        surface.log.clear();
        ui->drawPrepared(surface);
        return surface.log;
    }
    // Holds the element's opacity at 0.5 from now on.
    void fadeToHalf(int32_t id) {
        // The animation is evaluated once by hand at time 1.0, because no prepare pass runs here
        // to do it.
        UiTest::fadeToHalf(*at(id).renderable);
        at(id).renderable->animate(1.0);
    }
};

// Takes two corners, not a corner and a size: box(10, 10, 20, 30) is 10 wide and 20 high.
AABB box(float x0, float y0, float x1, float y1) {
    return AABB(Point(x0, y0), Point(x1, y1));
}

TEST(UserInterfaceDrawTest, ElementsDrawInTreeOrderInsideTheirClipRectangles) {
    DrawTree tree;
    const int32_t a = tree.add(-1, "A", box(0, 0, 100, 50));
    // Puts one clip/unclip pair around A and its whole subtree. The logged numbers are position,
    // then width x height.
    tree.at(a).clipToBounds = true;
    tree.add(a, "B", box(10, 10, 20, 20));
    tree.at(tree.add(a, "hidden", box(0, 0, 10, 10))).enabled = false;
    // No renderable, and one that draws nothing: their children still draw.
    const int32_t bare = tree.child(a);
    tree.at(bare).renderable.reset();
    tree.add(bare, "G", box(30, 30, 40, 40));
    const int32_t none = tree.add(a, "none", box(0, 0, 10, 10));
    tree.at(none).renderable = std::make_shared<Vorel::Renderable>(Vorel::Renderable::Type::None);
    tree.add(none, "H", box(40, 40, 50, 50));
    // Outside its parent's rectangle: clipped to nothing.
    const int32_t d = tree.add(a, "D", box(200, 0, 300, 10));
    // D spans x 200 to 300 and A only 0 to 100, so their intersection is logged as 0x0. An empty
    // clip does not skip the subtree: D and E still get their lines.
    tree.at(d).clipToBounds = true;
    tree.add(d, "E", box(210, 0, 220, 10));
    // Drawn after A's closing unclip, so A's clip does not reach the next root.
    tree.add(-1, "second root", box(0, 0, 10, 10));

    EXPECT_EQ(tree.draw(),
              (Log{"clip 0,0 100x50", "A at 0,0 o=1", "B at 10,10 o=1", "G at 30,30 o=1",
                   "H at 40,40 o=1", "clip 0,0 0x0", "D at 200,0 o=1", "E at 210,0 o=1", "unclip",
                   "unclip", "second root at 0,0 o=1"}));
}

TEST(UserInterfaceDrawTest, ClipRectanglesFollowUiAndBufferScale) {
    // The clip is A's box times both scales: 10,10 10x20 with 2 and 2 becomes 40,40 40x80, and the
    // font raster scale is the same product, 4. A buffer scale of 0 counts as 1.
    const struct {
        float uiScale;
        int bufferScale;
        bool scrolls;
        const char* clip;
        float fontRasterScale;
    } cases[] = {
        {2.0f, 1, false, "clip 20,20 20x40", 2.0f},
        {2.0f, 2, false, "clip 40,40 40x80", 4.0f},
        {1.0f, 0, false, "clip 10,10 10x20", 1.0f},
        // A scroll container clips without asking for it.
        {1.0f, 1, true, "clip 10,10 10x20", 1.0f},
    };
    for (const auto& c : cases) {
        DrawTree tree;
        const int32_t a = tree.add(-1, "A", box(10, 10, 20, 30));
        // Exactly one of the two flags is set in each case, so the last row shows that
        // scrollEnabled opens a clip without clipToBounds.
        tree.at(a).clipToBounds = !c.scrolls;
        tree.at(a).scrollEnabled = c.scrolls;
        tree.ui->uiScale = c.uiScale;
        tree.surface.scale = c.bufferScale;
        const Log log = tree.draw();
        // Stops the test here on an empty log, since front() on an empty vector is undefined.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), c.clip) << c.uiScale << " " << c.bufferScale;
        EXPECT_EQ(tree.surface.fontRasterScale, c.fontRasterScale);
    }
}

TEST(UserInterfaceDrawTest, ContentIsAlignedInItsBounds) {
    // With bounds 100 wide and content 40 wide, 60 is free: alignment 1 uses half of it, 30, and 2
    // uses all of it. The value 7 places content at the left edge. Content 140 wide would start at
    // (100 - 140) / 2 = -20, which positioning 1 clamps to 0 and positioning 0 keeps. With fill
    // set, the alignment has no effect.
    const struct {
        int32_t align;
        int32_t positioning;
        bool fill;
        AABB content;
        const char* drawn;
    } cases[] = {
        {1, 1, false, box(0, 0, 40, 10), "A at 30,0 o=1"},
        {2, 1, false, box(0, 0, 40, 10), "A at 60,0 o=1"},
        {7, 1, false, box(0, 0, 40, 10), "A at 0,0 o=1"},
        // The content's own corner lands on the place.
        {0, 1, false, box(5, 0, 45, 10), "A at -5,0 o=1"},
        // Wider than the bounds: clamped to start at the left edge, or not.
        {1, 1, false, box(0, 0, 140, 10), "A at 0,0 o=1"},
        {1, 0, false, box(0, 0, 140, 10), "A at -20,0 o=1"},
        {2, 1, true, box(0, 0, 40, 10), "A at 0,0 o=1"},
    };
    for (const auto& c : cases) {
        DrawTree tree;
        const int32_t a = tree.add(-1, "A", box(0, 0, 100, 20));
        tree.at(a).contentAlignX = c.align;
        tree.at(a).contentPositioning = c.positioning;
        tree.at(a).contentFill = c.fill;
        tree.drawn(a).content = c.content;
        EXPECT_EQ(tree.draw(), Log{c.drawn}) << c.align << " " << c.positioning;
    }
}

TEST(UserInterfaceDrawTest, AMaskClipsTheSubtreeAndWinsOverComposition) {
    // The mask starts after A's own line, so it covers the children and not A. A refused mask gets
    // no unmask, and B draws without it. With opacityMode 1 the log has no offscreen pass, and a
    // renderable of type None brings no mask at all.
    const struct {
        const char* name;
        Vorel::Renderable::Type type;
        int32_t opacityMode;
        bool refused;
        Log expected;
    } cases[] = {
        {"mask",
         Vorel::Renderable::Type::Box,
         0,
         false,
         {"A at 0,0 o=1", "mask A 0.25", "B at 10,10 o=1", "unmask"}},
        {"refused",
         Vorel::Renderable::Type::Box,
         0,
         true,
         {"A at 0,0 o=1", "mask A 0.25 refused", "B at 10,10 o=1"}},
        {"with composite",
         Vorel::Renderable::Type::Box,
         1,
         false,
         {"A at 0,0 o=1", "mask A 0.25", "B at 10,10 o=1", "unmask"}},
        {"nothing drawn", Vorel::Renderable::Type::None, 0, false, {"B at 10,10 o=1"}},
    };
    for (const auto& c : cases) {
        DrawTree tree;
        const int32_t a = tree.add(-1, "A", box(0, 0, 100, 50));
        // Replaces the renderable from add(), because the type is passed at construction. It must
        // get the same log, or its lines would be missing from the result.
        tree.at(a).renderable =
            std::make_shared<UiTest::LoggedRenderable>("A", tree.surface.log, c.type);
        tree.at(a).clipToMask = true;
        tree.at(a).clipMaskAlphaThreshold = 0.25f;
        tree.at(a).opacityMode = c.opacityMode;
        tree.add(a, "B", box(10, 10, 20, 20));
        tree.surface.refuseMasks = c.refused;
        EXPECT_EQ(tree.draw(), c.expected) << c.name;
    }
}

TEST(UserInterfaceDrawTest, AnimatedOpacityReachesTheSubtree) {
    DrawTree tree;
    const int32_t a = tree.add(-1, "A", box(0, 0, 100, 50));
    tree.add(a, "B", box(10, 10, 20, 20));
    tree.fadeToHalf(a);
    // B has no animation of its own; its 0.5 comes from A.
    EXPECT_EQ(tree.draw(), (Log{"A at 0,0 o=0.5", "B at 10,10 o=0.5"}));
    // Without a texture pool a composite draws as if propagating.
    tree.at(a).opacityMode = 1;
    tree.surface.offscreen = false;
    EXPECT_EQ(tree.draw(), (Log{"A at 0,0 o=0.5", "B at 10,10 o=0.5"}));
    // And so does one without children.
    tree.surface.offscreen = true;
    const int32_t lone = tree.add(-1, "lone", box(0, 0, 10, 10));
    tree.at(lone).opacityMode = 1;
    // With A off, the log holds lone's line alone, which shows that no offscreen or image line was
    // written for it.
    tree.at(a).enabled = false;
    EXPECT_EQ(tree.draw(), (Log{"lone at 0,0 o=1"}));
}

TEST(UserInterfaceDrawTest, ACompositeDrawsItsSubtreeOffscreenAndShowsItAtItsOpacity) {
    DrawTree tree;
    const int32_t a = tree.add(-1, "A", box(0, 0, 100, 50));
    tree.at(a).opacityMode = 1;
    const int32_t b = tree.add(a, "B", box(10, 10, 20, 20));
    // No composite inside a composite.
    tree.at(b).opacityMode = 1;
    tree.add(b, "C", box(12, 12, 14, 14));
    const int32_t hidden = tree.add(a, "hidden", box(0, 0, 10, 10));
    tree.at(hidden).enabled = false;
    // A marker value: composing A's subtree must leave the inherited opacity of a disabled child
    // as it was.
    tree.at(hidden).renderable->setInheritedOpacity(0.25f);
    tree.fadeToHalf(a);
    tree.surface.scale = 2;

    // A draws straight to the screen at 0.5. Its subtree goes into the target at opacity 1, and
    // the 0.5 is applied once, when the image is shown. The target is sized in buffer pixels,
    // 200x100 times scale 2, while the image keeps canvas units.
    EXPECT_EQ(tree.draw(),
              (Log{"A at 0,0 o=0.5", "offscreen ui.composite.1 400x200", "B at 10,10 o=1",
                   "C at 12,12 o=1", "onscreen", "image ui.composite.1 200x100 a=0.5"}));
    EXPECT_EQ(tree.at(a).compositeKey, "ui.composite.1");
    EXPECT_EQ(tree.at(hidden).renderable->getInheritedOpacity(), 0.25f);
    // Holding the pointer lets the last check prove that a resize updates this same model instead
    // of making another.
    const std::shared_ptr<vkr::Model> quad = tree.at(a).compositeQuad;
    ASSERT_TRUE(quad);
    // Two triangles over four corners, sharing the edge between vertices 1 and 3.
    EXPECT_EQ(quad->indices, (std::vector<std::uint16_t>{0, 1, 3, 3, 1, 2}));
    EXPECT_EQ(quad->vertices[1].u, 1.0f);
    EXPECT_EQ(quad->vertices[3].v, 1.0f);
    EXPECT_EQ(quad->vertices[3].r, 1.0f);

    // The geometry is rebuilt only when the canvas changes size.
    quad->cacheDestroy = false;
    tree.draw();
    EXPECT_FALSE(quad->cacheDestroy);
    tree.ui->canvasSize = Point(300, 100);
    EXPECT_EQ(tree.draw().back(), "image ui.composite.1 300x100 a=0.5");
    EXPECT_TRUE(quad->cacheDestroy);
    EXPECT_EQ(tree.surface.images.back().model, quad);
}

TEST(UserInterfaceDrawTest, ACompositeTargetIsReleasedOnceItsElementNoLongerDrawsIntoIt) {
    const struct {
        const char* change;
        std::function<void(DrawTree&, int32_t)> apply;
    } cases[] = {
        {"destroyed", [](DrawTree& tree, int32_t id) { tree.ui->destroyElement(id); }},
        {"no longer composite", [](DrawTree& tree, int32_t id) { tree.at(id).opacityMode = 0; }},
        {"disabled", [](DrawTree& tree, int32_t id) { tree.at(id).enabled = false; }},
    };
    // Keeps only the release lines. rfind with position 0 can match only at the start of the line,
    // so it acts as a prefix test.
    const auto releases = [](const Log& log) {
        Log released;
        std::copy_if(log.begin(), log.end(), std::back_inserter(released),
                     [](const std::string& line) { return line.rfind("release ", 0) == 0; });
        return released;
    };
    for (const auto& c : cases) {
        DrawTree tree;
        const int32_t gone = tree.add(-1, "gone", box(0, 0, 100, 50));
        tree.at(gone).opacityMode = 1;
        tree.add(gone, "child", box(10, 10, 20, 20));
        const int32_t kept = tree.add(-1, "kept", box(0, 0, 100, 50));
        tree.at(kept).opacityMode = 1;
        tree.add(kept, "child", box(10, 10, 20, 20));
        // The first draw creates both targets. The second shows that a target still in use is not
        // released.
        tree.draw();
        EXPECT_EQ(releases(tree.draw()), Log{}) << c.change;

        c.apply(tree, gone);
        // Only the changed element's target goes, in the very next draw, and the draw after that
        // must not release it again. The key ends in the element's id.
        EXPECT_EQ(releases(tree.draw()), Log{"release ui.composite." + std::to_string(gone)})
            << c.change;
        EXPECT_EQ(releases(tree.draw()), Log{}) << c.change;
    }
}

// A draw walks the tree as it was last changed, changes under parents that
// stay as they were included.
TEST(UserInterfaceDrawTest, EveryChangeOfTheStructureIsDrawnByTheNextDraw) {
    // Root A holds B and C; B holds D.
    struct Letters : DrawTree {
        // Members are initialised in declaration order, so each parent's id exists before a child
        // is added to it.
        int32_t a = add(-1, "A", box(0, 0, 100, 50));
        int32_t b = add(a, "B", box(10, 10, 20, 20));
        int32_t c = add(a, "C", box(30, 10, 40, 20));
        int32_t d = add(b, "D", box(12, 12, 14, 14));
    };
    // attach() takes the parent first: "moved" puts D under C, so D's single line now follows C's.
    const struct {
        const char* change;
        void (*apply)(Letters&);
        Log drawn;
    } cases[] = {
        {"attached under an unchanged parent", [](Letters& t) { t.add(t.d, "E", box(0, 0, 1, 1)); },
         {"A at 0,0 o=1", "B at 10,10 o=1", "D at 12,12 o=1", "E at 0,0 o=1", "C at 30,10 o=1"}},
        {"destroyed", [](Letters& t) { t.ui->destroyElement(t.b); },
         {"A at 0,0 o=1", "C at 30,10 o=1"}},
        {"moved", [](Letters& t) { t.ui->attach(t.c, static_cast<uint64_t>(t.d)); },
         {"A at 0,0 o=1", "B at 10,10 o=1", "C at 30,10 o=1", "D at 12,12 o=1"}},
        {"reordered",
         [](Letters& t) {
             // The new order is followed by an explicit resort of the lists holding C. C then
             // comes ahead of B and B's child D.
             t.at(t.c).item.order = -1;
             t.ui->resortContainingParents(t.c);
         },
         {"A at 0,0 o=1", "C at 30,10 o=1", "B at 10,10 o=1", "D at 12,12 o=1"}},
        {"disabled", [](Letters& t) { t.at(t.b).enabled = false; },
         {"A at 0,0 o=1", "C at 30,10 o=1"}},
    };
    for (const auto& c : cases) {
        Letters tree;
        // This draw also makes the UI walk the old structure, so a walk kept from it would show up
        // in the next comparison.
        EXPECT_EQ(tree.draw(), (Log{"A at 0,0 o=1", "B at 10,10 o=1", "D at 12,12 o=1",
                                    "C at 30,10 o=1"}))
            << c.change;
        c.apply(tree);
        EXPECT_EQ(tree.draw(), c.drawn) << c.change;
    }
}

TEST(UserInterfaceDrawTest, DrawingAnElementAloneDrawsOnlyItsRenderable) {
    DrawTree tree;
    const int32_t a = tree.add(-1, "A", box(0, 0, 100, 20));
    tree.at(a).clipToBounds = true;
    tree.drawn(a).content = box(5, 0, 15, 10);
    tree.add(a, "B", box(10, 10, 20, 20));
    // The log is read directly, because draw() would clear it and walk the whole tree. B is
    // enabled, yet must leave no line.
    tree.ui->drawElementSelfOnly(tree.at(a), tree.surface, glm::mat4(1.0f));
    // Placed at its position itself, not by its content's corner.
    EXPECT_EQ(tree.surface.log, (Log{"clip 0,0 100x20", "A at 0,0 o=1", "unclip"}));
}

} // namespace

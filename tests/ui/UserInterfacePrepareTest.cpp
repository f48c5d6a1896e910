/*
 * Checks the pass that lays out a UI tree, steps its animations and returns a hash of its visible
 * state. The hash is held against three kinds of reference: fixed constants, a recomputation by
 * definition in definedStateHash and referenceOwnHash, and a fresh "cold" tree given the same
 * change as a "warm" one that was hashed before. The warm and cold pairs catch hashes or tree
 * walks reused after they went stale. Other tests check what the pass tells renderables and when
 * it asks for further frames.
 */
#include "tests/ui/UiTreeFixture.h"
#include "ui/StateHash.h"

#include <gtest/gtest.h>

namespace {

using UiTest::UiTree;
using Vorel::StateHash;

// Expected values come from a separate implementation of the hash definition.
constexpr uint64_t emptyUiHash = 0xa0e6fe015acec76full;
// TwoElements at its default 100 x 50 output.
constexpr uint64_t twoElementHash = 0x7d49732ed46f58edull;
// The same elements on a 200 x 100 output, scaled from a 100 x 50 reference.
constexpr uint64_t twoElementScaledHash = 0x1e6462d11df60412ull;

// Root 1 over a 100 x 50 canvas holding hit target 2 at (10, 20)-(40, 25),
// both without renderables so that only the tree's own terms count.
struct TwoElements : UiTree {
    // Declaration order matters: leaf is created under top, so top must be initialised first. The
    // constructor body then edits both.
    int32_t top = root();
    int32_t leaf = child(top);

    explicit TwoElements(Point output = Point(100, 50))
        : UiTree(output) {
        at(top).renderable.reset();
        at(leaf).renderable.reset();
        at(leaf).hitTarget = true;
        // Position plus size gives the far corner the layout has to reach: 10 + 30 = 40 and 20 + 5
        // = 25.
        at(leaf).item.hasPosition = true;
        at(leaf).item.position = Point(10, 20);
        at(leaf).item.size = Point(30, 5);
    }
};

TEST(UserInterfacePrepareTest, HashesMatchTheirDefinition) {
    UiTree empty(Point(100, 50));
    EXPECT_EQ(empty.ui->prepareAndComputeCombinedHash(0.0), emptyUiHash);
    TwoElements tree;
    EXPECT_EQ(tree.ui->prepareAndComputeCombinedHash(0.0), twoElementHash);
    // The returned value is also kept on the UI, so the two must agree.
    EXPECT_EQ(tree.ui->lastCombinedHash, twoElementHash);
    TwoElements scaled(Point(200, 100));
    // The output is twice as wide as the reference. The elements are the same as above, yet the
    // expected hash differs, so the scaling itself counts.
    scaled.ui->setUiScaling(Point(100, 50), Vorel::UserInterface::UiScaleMode::MatchWidth);
    EXPECT_EQ(scaled.ui->prepareAndComputeCombinedHash(0.0), twoElementScaledHash);
}

// The state hash by its definition: the element's own values, then the
// hash of each enabled child in order.
uint64_t definedStateHash(UiTree& tree, Vorel::UiElement& element) {
    // Starts from the UI's own per-element hash, so this function checks only how children are
    // folded in. The per-element part is checked separately against referenceOwnHash.
    StateHash hash = element.ownStateHash.of(element);
    for (const uint64_t child : element.children) {
        // A disabled child adds nothing, not even a placeholder, and its descendants drop out with
        // it because the recursion never enters them.
        if (tree.at(static_cast<int32_t>(child)).enabled) {
            // The child's finished hash is added as one value, so its terms do not run on into the
            // parent's; the nesting of the tree shapes the result.
            hash.add(definedStateHash(tree, tree.at(static_cast<int32_t>(child))));
        }
    }
    return hash.value();
}

TEST(UserInterfacePrepareTest, ABranchingTreeFoldsEachChildIntoItsParentInOrder) {
    UiTree tree(Point(100, 50));
    const int32_t first = tree.root();
    const int32_t a = tree.child(first);
    // Makes a child of a and a grandchild below it. The next child of a then forces the walk to
    // come back up before it goes on.
    tree.child(tree.child(a));
    tree.child(a);
    const int32_t hidden = tree.child(first);
    // Sits below a disabled element, so a walk that went into disabled subtrees would give a
    // different hash.
    tree.child(hidden);
    tree.at(hidden).enabled = false;
    tree.child(first);
    const int32_t second = tree.root();
    tree.child(second);

    // Has to run before the expected value is built: bounds and the layout-dirty flag are part of
    // an element's own hash, and preparation settles both.
    const uint64_t combined = tree.ui->prepareAndComputeCombinedHash(1.0);
    StateHash expected;
    // The combined hash starts with two width and height pairs, equal here because nothing is
    // scaled. The closing 1.0f is not the time passed above: the next test gets equal hashes at
    // times 0 and 5.
    expected.add(100.0f).add(50.0f).add(100.0f).add(50.0f).add(1.0f);
    for (const int32_t root : {first, second}) {
        expected.add(definedStateHash(tree, tree.at(root)));
    }
    EXPECT_EQ(combined, expected.value());
    // elementStateHash covers the element with its subtree and leaves out the leading size terms
    // of the combined hash.
    EXPECT_EQ(tree.ui->elementStateHash(tree.at(a)), definedStateHash(tree, tree.at(a)));
    EXPECT_EQ(tree.ui->elementStateHash(tree.at(first)), definedStateHash(tree, tree.at(first)));
}

TEST(UserInterfacePrepareTest, TheHashFollowsVisibleStateOnly) {
    TwoElements tree;
    const uint64_t base = tree.ui->prepareAndComputeCombinedHash(1.0);
    UiTree other(Point(100, 50));
    UiTree same(Point(100, 50));
    // Two equal trees prepared at different times must agree, so time alone never makes a frame
    // look changed.
    EXPECT_EQ(other.ui->prepareAndComputeCombinedHash(0.0),
              same.ui->prepareAndComputeCombinedHash(5.0));

    tree.at(tree.top).enabled = false;
    // Without its only enabled root the tree hashes like an empty one of the same size. Enabling
    // it again brings back base, so the hash carries no history.
    EXPECT_EQ(tree.ui->prepareAndComputeCombinedHash(2.0), emptyUiHash);
    tree.at(tree.top).enabled = true;
    EXPECT_EQ(tree.ui->prepareAndComputeCombinedHash(3.0), base);

    // Neither field is among the hashed values, and no layout is requested that could move bounds.
    tree.at(tree.top).wheelStep = 99.0f;
    tree.at(tree.top).layout.gap = 7.0f;
    EXPECT_EQ(tree.ui->prepareAndComputeCombinedHash(4.0), base);
    // -0.0f compares equal to 0.0f, yet the hash has to differ. A shortcut that decides by ==
    // whether a value changed would miss this.
    tree.at(tree.top).scrollOffset = Point(0, -0.0f);
    EXPECT_NE(tree.ui->prepareAndComputeCombinedHash(5.0), base);
    // Back to positive zero, so that the later comparisons with base hold.
    tree.at(tree.top).scrollOffset = Point(0, 0);

    // A resize lays out again and changes the hash.
    tree.ui->setOutputSize(Point(120, 50));
    EXPECT_NE(tree.ui->prepareAndComputeCombinedHash(6.0), base);
    // Nothing was marked dirty by hand: the new output size alone makes the root fill 120 x 50.
    EXPECT_EQ(tree.at(tree.top).bounds.max, Point(120, 50));
    EXPECT_EQ(tree.ui->layoutCanvas, Point(120, 50));
    tree.ui->setOutputSize(Point(100, 50));
    EXPECT_EQ(tree.ui->prepareAndComputeCombinedHash(7.0), base);
}

TEST(UserInterfacePrepareTest, PreparationClearsTheNeedsFrameFlagsAndStampsTheTime) {
    TwoElements tree;
    // Both flags are raised by hand on a tree with nothing to animate or scroll, so preparation
    // has to lower them itself.
    tree.ui->animationNeedsFrame = true;
    tree.ui->scrollNeedsFrame = true;
    tree.ui->prepareAndComputeCombinedHash(1.25);
    EXPECT_FALSE(tree.ui->animationNeedsFrame);
    EXPECT_FALSE(tree.ui->scrollNeedsFrame);
    EXPECT_EQ(tree.ui->time, 1.25);
    EXPECT_FALSE(tree.ui->anyLayoutDirty());
}

// Reports what preparation tells it; its local bounds are fixed.
class ProbeRenderable : public Vorel::Renderable {
public:
    ProbeRenderable()
        : Renderable(Type::Box) {}
    // A 20 x 40 box whose corner is not at zero, so an origin computed without adding the corner
    // would give a wrong point.
    AABB getLocalBoundsAABB() const override { return AABB(Point(10, 20), Point(30, 60)); }
    // Keeps every call in order, so tests can count the notifications as well as read the bounds.
    void onElementBoundsChanged(const AABB& bounds) override { reported.push_back(bounds); }
    void onElementFillDisabled() override { ++fillDisabled; }

    std::vector<AABB> reported;
    int fillDisabled = 0;
};

// Sets the Opacity flag alone; a caller that wants more adds its flag to the result, as the noise
// test does.
Vorel::KeyFrame opacityKey(float opacity) {
    Vorel::KeyFrame key;
    key.flags = Vorel::KeyFrame::Opacity;
    key.opacity = opacity;
    return key;
}

TEST(UserInterfacePrepareTest, RenderablesAreToldBoundsOriginsAndOpacity) {
    TwoElements tree;
    auto probe = std::make_shared<ProbeRenderable>();
    tree.at(tree.leaf).renderable = probe;
    // The fill flag decides which callback the probe gets: bounds while it is set,
    // onElementFillDisabled once it is cleared.
    tree.at(tree.leaf).contentFill = true;
    tree.at(tree.leaf).originNormalized = true;
    // The middle of the probe's local box (10, 20)-(30, 60): 10 + 0.5 * 20 = 20 and 20 + 0.5 * 40
    // = 40, the origin expected below.
    tree.at(tree.leaf).normalizedOrigin = Point(0.5f, 0.5f);
    tree.ui->prepareAndComputeCombinedHash(0.0);
    tree.ui->prepareAndComputeCombinedHash(0.1);
    // Two passes, one report: bounds are passed on again only after they change.
    ASSERT_EQ(probe->reported.size(), 1u);
    EXPECT_EQ(probe->reported[0].max, Point(40, 25));
    EXPECT_EQ(probe->getOrigin(), Point(20, 40));
    tree.at(tree.leaf).item.position = Point(0, 0);
    // The new position reaches the bounds through layout, so the element is marked dirty after the
    // edit.
    tree.ui->markLayoutDirty(tree.at(tree.leaf));
    tree.ui->prepareAndComputeCombinedHash(0.2);
    ASSERT_EQ(probe->reported.size(), 2u);
    EXPECT_EQ(probe->reported[1].min, Point(0, 0));

    tree.at(tree.leaf).contentFill = false;
    // 1.5 lies outside 0 to 1. Such an origin is not applied, so the (1, 1) set by hand has to
    // survive both passes.
    tree.at(tree.leaf).normalizedOrigin = Point(1.5f, 0.0f);
    probe->setOrigin(Point(1, 1));
    tree.ui->prepareAndComputeCombinedHash(0.3);
    tree.ui->prepareAndComputeCombinedHash(0.4);
    // Unlike the bounds, this is reported on each pass without fill: two passes, two calls.
    EXPECT_EQ(probe->fillDisabled, 2);
    EXPECT_EQ(probe->getOrigin(), Point(1, 1));

    // A parent animating its opacity at 0.5 halves what its children receive.
    Vorel::Animation fade;
    // Both keys hold 0.5, so any time between 0 and 10 gives exactly 0.5 with no interpolation to
    // work out.
    fade.define({{0.0, opacityKey(0.5f)}, {10.0, opacityKey(0.5f)}});
    tree.at(tree.top).renderable =
        std::make_shared<Vorel::Renderable>(Vorel::Renderable::Type::Box);
    Vorel::Renderable& parent = *tree.at(tree.top).renderable;
    parent.addAnimation(std::move(fade));
    parent.startAnimation(0, 0.0, false);
    tree.ui->prepareAndComputeCombinedHash(1.0);
    EXPECT_FLOAT_EQ(probe->getInheritedOpacity(), 0.5f);
    EXPECT_TRUE(tree.ui->animationNeedsFrame);
    // Time 20 is past the last key at 10, so the animation has ended and no further frame is
    // requested.
    tree.ui->prepareAndComputeCombinedHash(20.0);
    EXPECT_FALSE(tree.ui->animationNeedsFrame);
}

TEST(UserInterfacePrepareTest, FinishedAnimationsAskForFramesOnlyWhileTheirNoiseMoves) {
    struct Case {
        const char* name;
        Vorel::KeyFrame last;
        bool needsFrames;
    };
    Vorel::KeyFrame noisy = opacityKey(1.0f);
    // Added to the Opacity flag, not put in its place. The two variants below are copies of this
    // key, each with one factor of the noise set to zero.
    noisy.flags |= Vorel::KeyFrame::Noise;
    noisy.noisePositionAmplitude = Point(2, 0);
    Vorel::KeyFrame frozen = noisy;
    // The amplitude stays at 2, but noise whose time stands still gives the same offset on each
    // frame, so redrawing would change nothing.
    frozen.noiseTimeScale = Point(0, 0);
    Vorel::KeyFrame still = noisy;
    still.noisePositionAmplitude = Point(0, 0);
    const Case cases[] = {{"live noise", noisy, true},
                          {"no time scale", frozen, false},
                          {"no amplitude", still, false},
                          {"no noise", opacityKey(1.0f), false}};
    for (const Case& c : cases) {
        TwoElements tree;
        tree.at(tree.top).renderable =
            std::make_shared<Vorel::Renderable>(Vorel::Renderable::Type::Box);
        Vorel::Animation animation;
        animation.define({{0.0, opacityKey(1.0f)}, {1.0, c.last}});
        tree.at(tree.top).renderable->addAnimation(std::move(animation));
        tree.at(tree.top).renderable->startAnimation(0, 0.0, false);
        // Four seconds after the last key, so the answer depends only on what that key leaves
        // moving.
        tree.ui->prepareAndComputeCombinedHash(5.0);
        EXPECT_EQ(tree.ui->animationNeedsFrame, c.needsFrames) << c.name;
    }
}

TEST(UserInterfacePrepareTest, TheRenderableTypeIsPartOfTheHash) {
    TwoElements tree;
    tree.at(tree.leaf).renderable =
        std::make_shared<Vorel::Renderable>(Vorel::Renderable::Type::None);
    // A renderable of type None must still hash differently from having no renderable, which is
    // what twoElementHash stands for.
    const uint64_t none = tree.ui->prepareAndComputeCombinedHash(0.0);
    EXPECT_NE(none, twoElementHash);
    tree.at(tree.leaf).renderable =
        std::make_shared<Vorel::Renderable>(Vorel::Renderable::Type::Box);
    EXPECT_NE(tree.ui->prepareAndComputeCombinedHash(0.0), none);
    tree.at(tree.leaf).renderable->setShaderParameters(glm::vec4(1.0f), glm::vec4(0.0f));
    const uint64_t shaded = tree.ui->prepareAndComputeCombinedHash(0.0);
    // The first vector stays the same, so the difference can only come from the second one.
    tree.at(tree.leaf).renderable->setShaderParameters(glm::vec4(1.0f), glm::vec4(0.5f));
    EXPECT_NE(tree.ui->prepareAndComputeCombinedHash(0.0), shaded);
}

// A frame reuses what it hashed before for what did not change: after any
// change its hash must be the one a UI that never hashed the old state gives.
TEST(UserInterfacePrepareTest, AReusedHashFollowsEveryChange) {
    using Change = void (*)(TwoElements&);
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"scroll offset", [](TwoElements& t) { t.at(t.top).scrollOffset = Point(0, 3); }},
        {"moved by layout",
         [](TwoElements& t) {
             // One unit to the right of the original 10. The layout mark is what carries the edit
             // into the hashed bounds.
             t.at(t.leaf).item.position = Point(11, 20);
             t.ui->markLayoutDirty(t.at(t.leaf));
         }},
        {"mask flag", [](TwoElements& t) { t.at(t.leaf).clipToMask = true; }},
        {"position", [](TwoElements& t) { t.at(t.leaf).renderable->setPosition(4, 5); }},
        {"rotation",
         [](TwoElements& t) {
             t.at(t.leaf).renderable->setRotation(Angle{0, 0.5});
         }},
        {"scale", [](TwoElements& t) { t.at(t.leaf).renderable->setScale(2, 1); }},
        {"content", [](TwoElements& t) { t.at(t.leaf).renderable->setTexture({}); }},
        {"shader parameters",
         [](TwoElements& t) {
             t.at(t.leaf).renderable->setShaderParameters(glm::vec4(1), glm::vec4(2));
         }},
        {"replaced renderable",
         [](TwoElements& t) {
             // The old renderable was a Box too, so the position set next is what tells the two
             // states apart.
             t.at(t.leaf).renderable =
                 std::make_shared<Vorel::Renderable>(Vorel::Renderable::Type::Box);
             t.at(t.leaf).renderable->setPosition(1, 0);
         }},
        {"disabled child", [](TwoElements& t) { t.at(t.leaf).enabled = false; }},
        {"hit target", [](TwoElements& t) { t.at(t.leaf).hitTarget = false; }},
        {"clip flag", [](TwoElements& t) { t.at(t.top).clipToBounds = true; }},
        {"scroll flag", [](TwoElements& t) { t.at(t.top).scrollEnabled = true; }},
        {"fill flag", [](TwoElements& t) { t.at(t.leaf).contentFill = true; }},
        {"inherit flag", [](TwoElements& t) { t.at(t.leaf).inheritAnimation = false; }},
        {"mask threshold", [](TwoElements& t) { t.at(t.leaf).clipMaskAlphaThreshold = 0.5f; }},
        {"alignment x", [](TwoElements& t) { t.at(t.leaf).contentAlignX = 1; }},
        {"alignment y", [](TwoElements& t) { t.at(t.leaf).contentAlignY = -1; }},
        {"positioning", [](TwoElements& t) { t.at(t.leaf).contentPositioning = 0; }},
        {"opacity mode", [](TwoElements& t) { t.at(t.top).opacityMode = 1; }},
        {"faded by its animation",
         [](TwoElements& t) { UiTest::fadeToHalf(*t.at(t.leaf).renderable); }},
        {"moved by its animation",
         [](TwoElements& t) {
             Vorel::KeyFrame key;
             key.flags = Vorel::KeyFrame::Position;
             key.position = Point(0, 3);
             Vorel::Animation move;
             // Two equal keys make a constant offset of (0, 3), whatever time within the ten
             // seconds the frame is prepared at.
             move.define({{0.0, key}, {10.0, key}});
             t.at(t.leaf).renderable->addAnimation(std::move(move));
             t.at(t.leaf).renderable->startAnimation(0, 0.0, false);
         }},
    };
    // TwoElements removes its renderables, but many of the changes act on the leaf's, so both
    // trees get an identical one first.
    const auto withRenderable = [](TwoElements& tree) {
        tree.at(tree.leaf).renderable =
            std::make_shared<Vorel::Renderable>(Vorel::Renderable::Type::Box);
    };
    for (const auto& c : cases) {
        TwoElements warm;
        withRenderable(warm);
        const uint64_t before = warm.ui->prepareAndComputeCombinedHash(0.0);
        // The second pass has nothing new to hash. It confirms that the stored state gives the
        // same value before the change is applied.
        ASSERT_EQ(warm.ui->prepareAndComputeCombinedHash(1.0), before) << c.name;
        c.change(warm);
        TwoElements cold;
        withRenderable(cold);
        // Applied before this tree's first hash, so it has nothing stored from the old state.
        c.change(cold);
        const uint64_t after = warm.ui->prepareAndComputeCombinedHash(2.0);
        // Guards the case itself: a change that had no effect would pass the comparison with the
        // cold tree without testing anything.
        EXPECT_NE(after, before) << c.name;
        // Both trees are prepared at the same time, because the animated cases depend on it.
        EXPECT_EQ(after, cold.ui->prepareAndComputeCombinedHash(2.0)) << c.name;
    }
}

// The own hash of an element by its definition, folded value by value.
uint64_t referenceOwnHash(const Vorel::UiElement& element) {
    StateHash hash;
    // The order of these terms and the choice between add and addByte are part of the definition;
    // changing either here breaks the match with the UI's own hash.
    hash.add(element.id)
        .add(element.enabled)
        .add(element.hitTarget)
        .add(element.clipToBounds)
        .add(element.scrollEnabled)
        .add(element.scrollOffset.x)
        .add(element.scrollOffset.y)
        .add(element.clipToMask)
        .add(element.clipMaskAlphaThreshold)
        .addByte(element.contentFill)
        .addByte(element.inheritAnimation)
        .addByte(element.layoutDirty)
        .add(element.contentAlignX)
        .add(element.contentAlignY)
        .add(element.contentPositioning)
        .add(element.opacityMode)
        .add(element.bounds.min.x)
        .add(element.bounds.min.y)
        .add(element.bounds.max.x)
        .add(element.bounds.max.y);
    // The element must have a renderable: the pointer is dereferenced without a check.
    const Vorel::Renderable& renderable = *element.renderable;
    hash.add(static_cast<int32_t>(renderable.getType())).add(renderable.getEffectiveOpacity());
    for (const glm::mat4* matrix :
         {&renderable.getTransform(), &renderable.getAnimationTransform()}) {
        for (int value = 0; value < 16; ++value) {
            // glm indexes by column first, so value / 4 is the column and value % 4 the row. The
            // translation is values 12 to 14, which is why a pure move leaves the first twelve
            // terms of the matrix unchanged.
            hash.add((*matrix)[value / 4][value % 4]);
        }
    }
    hash.add(renderable.getContentVersion()).add(renderable.shaderParametersActive());
    // The flag is folded in either way, the eight parameter values only while it is set.
    if (renderable.shaderParametersActive()) {
        for (const glm::vec4* vector :
             {&renderable.getShaderParameterA(), &renderable.getShaderParameterB()}) {
            for (int value = 0; value < 4; ++value) {
                hash.add((*vector)[value]);
            }
        }
    }
    return hash.value();
}

// A reused hash is folded again only from the first part that changed: from
// the animation transform's translation when the animation only moves the
// element. Frame by frame, with animations that move, turn, scale (to a
// negative zero too) and carry shader parameters, and with the element's own
// values changing under a running animation, the reused hash must be the one
// folded from scratch.
TEST(UserInterfacePrepareTest, AnAnimatedElementsReusedHashIsItsDefinitionOnEveryFrame) {
    using Vorel::KeyFrame;
    const auto key = [](KeyFrame::Flag flags) {
        KeyFrame frame;
        frame.flags = flags;
        return frame;
    };
    KeyFrame moved = key(KeyFrame::Position);
    // The negative zero makes sure that a change between the two zeros is noticed in a reused
    // hash.
    moved.position = Point(3, -0.0f);
    KeyFrame turned = key(KeyFrame::Rotation);
    turned.rotation = Angle{0, 0.75};
    KeyFrame flattened = key(KeyFrame::Scale);
    flattened.scale = Point(1, -0.0f);
    KeyFrame shaded =
        key(static_cast<KeyFrame::Flag>(KeyFrame::Position | KeyFrame::ShaderParameters));
    // Moves the element and also carries parameters, which are folded after the transforms, so a
    // resumed fold has to cover them too.
    shaded.position = Point(0, 2);
    shaded.shaderParameterA = glm::vec4(1, -0.0f, 0.5f, 2);
    const struct {
        const char* name;
        KeyFrame target;
    } cases[] = {{"moving", moved},
                 {"turning", turned},
                 {"scaling", flattened},
                 {"moving with shader parameters", shaded}};
    for (const auto& c : cases) {
        TwoElements tree;
        Vorel::UiElement& leaf = tree.at(tree.leaf);
        leaf.renderable = std::make_shared<Vorel::Renderable>(Vorel::Renderable::Type::Box);
        Vorel::Animation animation;
        // Both keys are equal, so the target is held from 0.5 to 1.0, while earlier frames come
        // before the first key.
        animation.define({{0.5, c.target}, {1.0, c.target}});
        animation.looping = true;
        leaf.renderable->addAnimation(std::move(animation));
        leaf.renderable->startAnimation(0, 0.0, false);
        // Fourteen steps of 0.125 reach 1.625, past the last key at 1.0, where looping keeps the
        // animation running.
        for (int frame = 0; frame < 14; ++frame) {
            if (frame == 5) {
                // Frame 5 changes a value near the start of the hash and frame 9 the renderable's
                // own placement. Resuming at the animation transform would miss both, so the fold
                // has to start earlier on these frames.
                tree.at(tree.leaf).scrollOffset = Point(0, 1);
            } else if (frame == 9) {
                leaf.renderable->setPosition(0, 1);
            }
            tree.ui->prepareAndComputeCombinedHash(0.125 * frame);
            // The leaf has no children, so its state hash is just its own hash and can be compared
            // with the reference directly.
            EXPECT_EQ(tree.ui->elementStateHash(leaf), referenceOwnHash(leaf))
                << c.name << ", frame " << frame;
        }
    }
}

// A frame walks the tree as it was when last changed: after any change of
// its structure the hash must be the one of a UI that never hashed the old
// structure, changes under unchanged parents included.
TEST(UserInterfacePrepareTest, EveryChangeOfTheStructureIsWalkedByTheNextFrame) {
    // The leaf's sibling `branch` holds `twig`.
    struct Branches : TwoElements {
        // Initialised after the base has made top and leaf, so branch comes second under top.
        int32_t branch = child(top);
        int32_t twig = child(branch);
    };
    using Change = void (*)(Branches&);
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"attached under an unchanged parent", [](Branches& t) { t.child(t.twig); }},
        {"detached", [](Branches& t) { t.ui->detach(t.top, static_cast<uint64_t>(t.branch)); }},
        {"destroyed", [](Branches& t) { t.ui->destroyElement(t.branch); }},
        {"destroyed below", [](Branches& t) { t.ui->destroyElement(t.twig); }},
        {"moved to another parent",
         [](Branches& t) { t.ui->attach(t.leaf, static_cast<uint64_t>(t.twig)); }},
        {"made a root", [](Branches& t) { t.ui->attach(t.twig); }},
        {"another root", [](Branches& t) { t.root(); }},
        {"reordered",
         [](Branches& t) {
             // A negative order takes branch ahead of the leaf, which was added first.
             t.at(t.branch).item.order = -1;
             t.ui->resortContainingParents(t.branch);
         }},
        {"enabled again",
         [](Branches& t) {
             const auto enable = [&t](int32_t id, bool enabled) {
                 // Each switch is followed by a layout mark.
                 t.at(id).enabled = enabled;
                 t.ui->markLayoutDirty(t.at(id));
             };
             enable(t.branch, false);
             // Preparing in between makes the UI walk the tree without branch, so switching it on
             // again has to bring its subtree back.
             t.ui->prepareAndComputeCombinedHash(1.5);
             enable(t.branch, true);
             // Without this the tree would end as it began, and the check that the hash differs
             // from before could not hold.
             enable(t.twig, false);
         }},
    };
    for (const auto& c : cases) {
        Branches warm;
        // Gives the warm tree a walk and hashes of the old structure, which the change then has to
        // make obsolete.
        const uint64_t before = warm.ui->prepareAndComputeCombinedHash(0.0);
        c.change(warm);
        Branches cold;
        c.change(cold);
        const uint64_t after = warm.ui->prepareAndComputeCombinedHash(2.0);
        // Shows that the change reached the hash at all; the next line then checks that it reached
        // it correctly.
        EXPECT_NE(after, before) << c.name;
        EXPECT_EQ(after, cold.ui->prepareAndComputeCombinedHash(2.0)) << c.name;
    }
}

} // namespace

/*
 * Drives the tesk_ui_* functions, which take a window id, and then looks through the fixture at
 * the element records they leave behind: parent, children, root list, layout flag and renderable.
 * A refused call answers 0 and an accepted one 1, so the tests check the answer and the tree
 * separately. Each test starts with a fresh id counter, which is why expected lists hold literals
 * such as Ids{2, 3} for the second and third element created. Tests that watch layoutDirty clear
 * it by hand first, so that a set flag can only come from the call under test.
 */
#include "UiApiFixture.h"

#include "app/InputSample.h"

#include <cmath>
#include <string>
#include <vector>

namespace UiApiTest {
namespace {

using UiApiTree = UiApiFixture;
using Ids = std::vector<uint64_t>;

// The counter belongs to the window and runs on past a destroyed element: after 2 is gone the next
// id is 3, while the other window starts at 1 of its own. An old id kept by a caller therefore
// never comes to name a newer element.
TEST_F(UiApiTree, IdsCountUpPerWindowAndAreNeverReused) {
    EXPECT_EQ(create(), 1);
    EXPECT_EQ(create(), 2);
    EXPECT_EQ(tesk_ui_destroy_element(window, 2), 1);
    EXPECT_EQ(create(), 3);
    EXPECT_EQ(create(otherWindow), 1);
}

TEST_F(UiApiTree, AttachRefusesSelfAndCyclesAndMovesBetweenRootsAndParents) {
    const int32_t top = createRoot();
    const int32_t middle = create();
    const int32_t leaf = create();
    ASSERT_EQ(tesk_ui_attach(window, top, middle), 1);
    ASSERT_EQ(tesk_ui_attach(window, middle, leaf), 1);

    // The tree is top > middle > leaf. Putting leaf under itself or top under its own descendant
    // would close a loop, so both calls give 0, and the checks below show that a refusal leaves
    // the links as they were.
    EXPECT_EQ(tesk_ui_attach(window, leaf, leaf), 0);
    EXPECT_EQ(tesk_ui_attach(window, leaf, top), 0);
    EXPECT_EQ(ui().roots, Ids{1});
    EXPECT_EQ(at(top).parent, -1);
    EXPECT_EQ(at(leaf).children, Ids{});

    // Attaching takes the child out of its old parent first: leaf leaves middle and joins top
    // after 2. Repeating the call succeeds without listing 3 twice.
    EXPECT_EQ(tesk_ui_attach(window, top, leaf), 1) << "moves from its parent";
    EXPECT_EQ(tesk_ui_attach(window, top, leaf), 1) << "same parent again";
    EXPECT_EQ(at(top).children, (Ids{2, 3}));
    EXPECT_EQ(at(middle).children, Ids{});

    // An element is either in the root list or in one parent's children. Making middle a root
    // takes 2 out of top's list, and attaching it below leaf takes it out of the roots again,
    // leaving top > leaf > middle.
    EXPECT_EQ(tesk_ui_attach_root(window, middle), 1) << "a child becomes a root";
    EXPECT_EQ(at(top).children, Ids{3});
    EXPECT_EQ(ui().roots, (Ids{1, 2}));
    EXPECT_EQ(tesk_ui_attach(window, leaf, middle), 1) << "a root becomes a child";
    EXPECT_EQ(ui().roots, Ids{1});
    EXPECT_EQ(tesk_ui_attach_root(window, 99), 0) << "not held by the window";
    EXPECT_EQ(tesk_ui_attach(window, top, 99), 0);
}

TEST_F(UiApiTree, DetachReportsWhetherTheChildWasOne) {
    const int32_t top = createRoot();
    const int32_t child = create();
    const int32_t stranger = create();
    ASSERT_EQ(tesk_ui_attach(window, top, child), 1);
    // Cleared because attaching may already have set it; the check after the failed detach must
    // see only that call's effect.
    at(top).layoutDirty = false;

    EXPECT_EQ(tesk_ui_detach(window, top, stranger), 0);
    EXPECT_TRUE(at(top).layoutDirty) << "re-sorted either way";
    EXPECT_EQ(tesk_ui_detach(window, top, child), 1);
    EXPECT_EQ(at(child).parent, -1);
    EXPECT_EQ(at(top).children, Ids{});
    EXPECT_EQ(tesk_ui_detach(window, 99, child), 0);
}

TEST_F(UiApiTree, DestroyingRemovesTheSubtreeWithItsNames) {
    const int32_t top = createRoot();
    const int32_t child = create();
    const int32_t grandchild = create();
    tesk_ui_attach(window, top, child);
    tesk_ui_attach(window, child, grandchild);
    tesk_ui_set_element_id(window, child, "child");
    tesk_ui_set_element_id(window, grandchild, "grandchild");

    // Destroying the middle of the chain top > child > grandchild takes the grandchild along,
    // drops both names from the lookup and unlinks the child from top.
    EXPECT_EQ(tesk_ui_destroy_element(window, child), 1);
    EXPECT_EQ(tesk_ui_get_element_by_id(window, "child"), -1);
    EXPECT_EQ(tesk_ui_get_element_by_id(window, "grandchild"), -1);
    EXPECT_FALSE(tesk_ui_element_exists(window, grandchild));
    EXPECT_EQ(at(top).children, Ids{});
    // Destroying an id the window no longer holds still answers 1, so the result does not tell a
    // caller whether an element was there.
    EXPECT_EQ(tesk_ui_destroy_element(window, child), 1) << "an unknown element";
}

TEST_F(UiApiTree, NamesFindOneElementAtATime) {
    const int32_t first = create();
    const int32_t second = create();
    EXPECT_EQ(tesk_ui_set_element_id(window, first, "name"), 1);
    EXPECT_EQ(tesk_ui_set_element_id(window, first, ""), 1);
    EXPECT_EQ(tesk_ui_get_element_by_id(window, "name"), first) << "the empty name keeps it";
    // Claiming a name that is in use moves it to the latest element; the call does not fail, and
    // the earlier owner is no longer found by it.
    EXPECT_EQ(tesk_ui_set_element_id(window, second, "name"), 1);
    EXPECT_EQ(tesk_ui_get_element_by_id(window, "name"), second);
    EXPECT_EQ(tesk_ui_get_element_by_id(window, "other"), -1);
}

TEST_F(UiApiTree, OriginInsideTheUnitSquareIsRelative) {
    // The origin counts as relative only if both coordinates lie in 0 to 1, bounds included: (0.5,
    // 1.5) is absolute because of y alone. With a NaN the whole point is stored as (0, 0) yet
    // stays absolute, although (0, 0) itself lies in the unit square.
    struct Case {
        TeskUiPoint origin;
        bool relative;
        Point stored;
    };
    const float nan = std::nanf("");
    const std::vector<Case> cases{
        {{0.5f, 0.5f}, true, {0.5f, 0.5f}},   {{0.0f, 1.0f}, true, {0.0f, 1.0f}},
        {{0.5f, 1.5f}, false, {0.5f, 1.5f}},  {{-0.1f, 0.0f}, false, {-0.1f, 0.0f}},
        {{nan, 0.5f}, false, {0.0f, 0.0f}},
    };
    const int32_t element = create();
    for (const Case& each : cases) {
        EXPECT_EQ(tesk_ui_set_origin(window, element, each.origin), 1);
        EXPECT_EQ(at(element).originNormalized, each.relative) << each.origin.x << "," << each.origin.y;
        EXPECT_EQ(at(element).renderable->getOrigin(), each.stored);
    }
}

TEST_F(UiApiTree, TransformsReachTheRenderable) {
    const int32_t element = create();
    // Scaling must leave the flag clear, while moving must set it.
    at(element).layoutDirty = false;
    tesk_ui_set_scale(window, element, {2.0f, 3.0f});
    EXPECT_FALSE(at(element).layoutDirty);
    // One NaN coordinate discards the whole point: y = 4 is lost as well and the position becomes
    // (0, 0), but the layout is still marked dirty.
    tesk_ui_set_position(window, element, {std::nanf(""), 4.0f});
    EXPECT_TRUE(at(element).layoutDirty);
    tesk_ui_set_rotation(window, element, 180.0f);

    const Vorel::Renderable& renderable = *at(element).renderable;
    EXPECT_EQ(renderable.getScale(), Point(2.0f, 3.0f));
    EXPECT_EQ(renderable.getPosition(), Point(0.0f, 0.0f));
    // Degrees go in and radians are kept: 180 / 57.29577951308232 is about 3.14159.
    EXPECT_DOUBLE_EQ(renderable.getRotation().value, 180.0f / 57.29577951308232);
}

// Out-of-range codes fall back to the default; the threshold is clamped.
TEST_F(UiApiTree, FlagsAndCodesAreStoredAsTheTreeReadsThem) {
    // Each row pairs a setter with the field it writes through a pointer to member, so one loop
    // covers setters that share a signature.
    struct Case {
        std::string name;
        int (*set)(uint32_t, int32_t, int);
        int argument;
        int32_t Vorel::UiElement::*field;
        int32_t stored;
    };
    using E = Vorel::UiElement;
    // The fallback differs by setting: alignment and opacity codes out of range become 0, but a
    // positioning code of 5 becomes 1.
    const std::vector<Case> cases{
        {"align x 1", tesk_ui_set_content_align_x, 1, &E::contentAlignX, 1},
        {"align x 3", tesk_ui_set_content_align_x, 3, &E::contentAlignX, 0},
        {"align y -1", tesk_ui_set_content_align_y, -1, &E::contentAlignY, 0},
        {"align y 2", tesk_ui_set_content_align_y, 2, &E::contentAlignY, 2},
        {"opacity 1", tesk_ui_set_opacity_mode, 1, &E::opacityMode, 1},
        {"opacity 2", tesk_ui_set_opacity_mode, 2, &E::opacityMode, 0},
        {"positioning 0", tesk_ui_set_content_positioning, 0, &E::contentPositioning, 0},
        {"positioning 5", tesk_ui_set_content_positioning, 5, &E::contentPositioning, 1},
    };
    const int32_t element = create();
    for (const Case& each : cases) {
        EXPECT_EQ(each.set(window, element, each.argument), 1) << each.name;
        EXPECT_EQ(at(element).*each.field, each.stored) << each.name;
    }
    // Values outside 0 to 1 go to the nearer bound, so -3 gives 0 and 7 gives 1; NaN gives 0, and
    // 0.25 is kept.
    for (const auto& [given, stored] : std::vector<std::pair<float, float>>{
             {-3.0f, 0.0f}, {7.0f, 1.0f}, {std::nanf(""), 0.0f}, {0.25f, 0.25f}}) {
        tesk_ui_set_clip_mask_alpha_threshold(window, element, given);
        EXPECT_EQ(at(element).clipMaskAlphaThreshold, stored) << given;
    }
    // A value other than 1 also switches a flag on, here 9. Inherit animation gets 0 instead, so
    // that one setter is seen switching off.
    tesk_ui_set_clip_to_bounds(window, element, 9);
    tesk_ui_set_clip_to_mask(window, element, 1);
    tesk_ui_set_hit_target(window, element, 1);
    tesk_ui_set_inherit_animation(window, element, 0);
    tesk_ui_set_content_fill(window, element, 1);
    EXPECT_TRUE(at(element).clipToBounds && at(element).clipToMask && at(element).hitTarget &&
                at(element).contentFill);
    EXPECT_FALSE(at(element).inheritAnimation);
}

TEST_F(UiApiTree, EnablingChangesOnlyWhatDiffers) {
    const int32_t element = create();
    // A new element is already enabled, so setting 1 must not cost a layout pass; only the real
    // change to 0 does.
    at(element).layoutDirty = false;
    EXPECT_EQ(tesk_ui_set_enabled(window, element, 1), 1);
    EXPECT_FALSE(at(element).layoutDirty) << "the current value";
    EXPECT_EQ(tesk_ui_set_enabled(window, element, 0), 1);
    EXPECT_FALSE(at(element).enabled);
    EXPECT_TRUE(at(element).layoutDirty);
}

TEST_F(UiApiTree, ExistenceIsAskedWithoutMakingAUi) {
    // These questions must come before create(), which makes the window's UI; afterwards the
    // registry could no longer show that asking made none.
    EXPECT_FALSE(tesk_ui_element_exists(window, 1));
    EXPECT_EQ(registry.get(window), nullptr);
    const int32_t element = create();
    EXPECT_TRUE(tesk_ui_element_exists(window, element));
    EXPECT_FALSE(tesk_ui_element_exists(otherWindow, element));
}

// Ids below 1 name no element; to the input they would mean every element.
TEST_F(UiApiTree, IdsBelowOneEndNoInteraction) {
    const int32_t top = createRoot();
    const int32_t button = create();
    tesk_ui_attach(window, top, button);
    tesk_ui_set_hit_target(window, button, 1);
    tesk_ui_set_layout_absolute_aabb(window, button, {{0, 0}, {50, 50}, {}, {}});
    std::vector<std::string> phases;
    // Each event adds one "phase:reason" entry, so the size counts events and the last entry tells
    // how the interaction ended.
    at(button).handlers[Vorel::kindIndex(Vorel::InputKind::Press)] =
        [&](const Vorel::InputEvent& event) { phases.push_back(event.phase + ":" + event.reason); };
    // Layout runs first so that the button has its 50 x 50 rectangle when the press at (10, 10)
    // looks for a target.
    ui().performLayout();
    Vorel::InputSample press;
    press.kind = Vorel::InputSample::Press;
    press.position = Point(10.0f, 10.0f);
    press.source = "mouse";
    press.pointerId = "mouse";
    press.device = "mouse";
    // No release follows, so the button's interaction stays open for the calls below to end or
    // leave alone.
    ui().input.dispatch(ui(), press);
    ASSERT_EQ(phases.size(), 1u);

    EXPECT_EQ(tesk_ui_destroy_element(window, -1), 1);
    EXPECT_EQ(tesk_ui_detach(window, top, -1), 0);
    EXPECT_EQ(tesk_ui_detach(window, top, 0), 0);
    EXPECT_EQ(phases.size(), 1u) << phases.back();
    // Detaching the real owner ends the held press, and the handler hears of it as a cancel with
    // its reason.
    EXPECT_EQ(tesk_ui_detach(window, top, button), 1);
    EXPECT_EQ(phases.back(), "cancel:owner-detached");
}

} // namespace
} // namespace UiApiTest

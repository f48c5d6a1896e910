/*
 * Checks that changes made through the C functions show up in the state hash of the window's UI.
 * For each case the test builds a fresh tree, takes a hash, applies a single change to it and
 * requires a different hash. All cases share one UI and one clock, which moves forward a second
 * before each hash, and the tree's root is destroyed before the next case begins.
 */
#include "UiApiFixture.h"

#include <cstdint>

namespace UiApiTest {
namespace {

using UiApiStateHash = UiApiFixture;

// Root, then `parent`, a row of a box `leaf` and its sibling: the changes
// below touch the leaf or the structure under the parent, which stays as it
// was.
struct Tree {
    int32_t root;
    int32_t parent;
    int32_t leaf;
    int32_t sibling;
};

TEST_F(UiApiStateHash, EveryChangeMadeThroughTheCFunctionsChangesTheHash) {
    using Change = int (*)(const Tree&);
    // The changes are stored as plain function pointers, to which a lambda converts only if it
    // captures nothing. What a new case needs must therefore come from the Tree or be created
    // inside the lambda.
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"position", [](const Tree& t) { return tesk_ui_set_position(window, t.leaf, {3, 4}); }},
        {"scale", [](const Tree& t) { return tesk_ui_set_scale(window, t.leaf, {2, 1}); }},
        {"rotation", [](const Tree& t) { return tesk_ui_set_rotation(window, t.leaf, 30); }},
        {"disabled", [](const Tree& t) { return tesk_ui_set_enabled(window, t.leaf, 0); }},
        {"hit target", [](const Tree& t) { return tesk_ui_set_hit_target(window, t.leaf, 1); }},
        {"clip", [](const Tree& t) { return tesk_ui_set_clip_to_bounds(window, t.leaf, 1); }},
        {"opacity mode", [](const Tree& t) { return tesk_ui_set_opacity_mode(window, t.leaf, 1); }},
        {"alignment", [](const Tree& t) { return tesk_ui_set_content_align_x(window, t.leaf, 2); }},
        {"inherit", [](const Tree& t) { return tesk_ui_set_inherit_animation(window, t.leaf, 0); }},
        {"fill", [](const Tree& t) { return tesk_ui_set_content_fill(window, t.leaf, 1); }},
        {"mask threshold",
         [](const Tree& t) { return tesk_ui_set_clip_mask_alpha_threshold(window, t.leaf, 0.5f); }},
        {"size", [](const Tree& t) { return tesk_ui_set_layout_size(window, t.leaf, 30, 20); }},
        {"margin", [](const Tree& t) { return tesk_ui_set_margin(window, t.leaf, 1, 2, 3, 4); }},
        {"colour",
         [](const Tree& t) { return tesk_ui_set_box_colour(window, t.leaf, {1, 0, 0, 1}); }},
        {"shader parameters",
         [](const Tree& t) {
             return tesk_ui_set_element_shader_params(window, t.leaf, {1, 2, 3, 4}, {5, 6, 7, 8});
         }},
        {"animation",
         [](const Tree& t) {
             // Both keys hold the same position, so nothing moves between them. The last one lies
             // at ten seconds, far enough for the animation to be still running when the next hash
             // is taken a second later.
             TeskUiAnimationFrame frames[2] = {};
             frames[1].time = 10.0;
             for (TeskUiAnimationFrame& frame : frames) {
                 frame.hasPosition = 1;
                 frame.position = {0, 5};
             }
             int32_t index = -1;
             return tesk_ui_create_animation(window, t.leaf, frames, 2, &index) &
                    tesk_ui_start_animation(window, t.leaf, index);
         }},
        {"scrolling",
         [](const Tree& t) {
             return tesk_ui_set_scroll(window, t.leaf, {1, 'y', 40.0f, 8.0f, 5.0f, 100.0});
         }},
        {"child attached",
         [](const Tree& t) {
             uint32_t id = 0;
             return tesk_ui_create_element(window, &id) &
                    tesk_ui_attach(window, t.leaf, static_cast<int32_t>(id));
         }},
        {"detached", [](const Tree& t) { return tesk_ui_detach(window, t.parent, t.leaf); }},
        {"destroyed", [](const Tree& t) { return tesk_ui_destroy_element(window, t.leaf); }},
        {"reordered", [](const Tree& t) { return tesk_ui_set_layout_order(window, t.sibling, -1); }},
    };
    const float radii[4] = {0, 0, 0, 0};
    const int32_t resolutions[4] = {1, 1, 1, 1};
    const TeskUiAabb rect{{0, 0}, {10, 10}, {}, {}};
    double time = 0.0;
    for (const auto& c : cases) {
        // Braces evaluate their contents from left to right, so the ids are handed out in the
        // order of the members.
        Tree tree{createRoot(), create(), create(), create()};
        ASSERT_EQ(tesk_ui_attach(window, tree.root, tree.parent), 1);
        ASSERT_EQ(tesk_ui_attach(window, tree.parent, tree.leaf), 1);
        // Attached after the leaf, so the order of -1 in the "reordered" case really moves the
        // sibling to the front.
        ASSERT_EQ(tesk_ui_attach(window, tree.parent, tree.sibling), 1);
        // The colour case needs a box to act on. The size of 10 by 10 set below likewise differs
        // from the 30 by 20 of the size case, so that case is a real change.
        ASSERT_EQ(tesk_ui_set_renderable_box(window, tree.leaf, rect, radii, resolutions,
                                             {1, 1, 1, 1}, 0, 0.0f),
                  1);
        ASSERT_EQ(tesk_ui_set_layout_size(window, tree.leaf, 10, 10), 1);
        ASSERT_EQ(tesk_ui_set_layout_type(window, tree.parent, 1), 1);
        // The result is dropped on purpose. This pass takes up the work that a newly built tree
        // causes, so that the hash kept for comparison comes from a tree already prepared once.
        ui().prepareAndComputeCombinedHash(time += 1.0);
        // In the first case the three hashes are taken at 1, 2 and 3 seconds, in the second at 4,
        // 5 and 6; `time` is declared outside the loop so that it never runs backwards.
        const uint64_t before = ui().prepareAndComputeCombinedHash(time += 1.0);

        // A refused change would leave nothing for the hash to show, so the test stops here and
        // names the case instead of reporting a misleading equal hash.
        ASSERT_EQ(c.change(tree), 1) << c.name;
        EXPECT_NE(ui().prepareAndComputeCombinedHash(time += 1.0), before) << c.name;
        // Takes the tree out of the window, so that it does not take part in the next case's
        // hashes. None of the changes destroys the root itself, so this call is expected to
        // succeed for all of them.
        ASSERT_EQ(tesk_ui_destroy_element(window, tree.root), 1);
    }
}

} // namespace
} // namespace UiApiTest

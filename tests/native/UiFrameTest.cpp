/*
 * Checks what the UI C functions do before they touch an element: which thread may call, which
 * window's UI is found and what a refusal returns. Arguments are checked first, then the thread,
 * then the window and the element; a wrong thread logs an error row, while bad arguments and
 * unknown windows stay silent. A table of calls runs on a second thread and then on the process
 * thread. The other tests take a few functions through unknown windows, a missing provider, a
 * provider scope and ids the window does not have.
 */
#include "UiApiFixture.h"

#include "native/UiProviderScope.h"

#include <functional>
#include <string>
#include <vector>

namespace UiApiTest {
namespace {

using UiApiFrame = UiApiFixture;

// A parent root with one child, made fresh for each call.
struct Pair {
    int32_t parent;
    int32_t child;
};

// Entries list these fields in order, so one that needs setUp also has to spell out the result 1;
// the others leave both at their defaults.
struct Call {
    std::string name;
    // Gives 1 for success and 0 for a refusal, so a lookup that returns an id is first compared
    // with the expected one.
    std::function<int(Pair)> run;
    // Its result on the process thread.
    int onOwner = 1;
    // Run on the process thread before, giving the child what the call needs.
    std::function<void(Pair)> setUp = [](Pair) {};
};

std::vector<Call> callsOnATree() {
    // The entries run after this function has returned, so these two are captured by copy, while
    // the out-parameters below are static and stay valid.
    const TeskUiPoint half{0.5f, 0.5f};
    const TeskUiAabb box{{0, 0}, {10, 10}, {}, {}};
    static float four[4];
    static TeskUiPoint point;
    static int32_t cells[4];
    static uint32_t created;
    // The arguments are ones the process thread accepts, so a 0 from the other thread is due to
    // the thread and not to the input. Where a call needs more than a plain child, such as a
    // sliced panel or a text, its setUp provides it. The literal 1 is the fixture's window.
    return {
        {"create_element", [](Pair) { return tesk_ui_create_element(1, &created); }},
        {"set_element_id", [](Pair p) { return tesk_ui_set_element_id(1, p.child, "named"); }},
        {"get_element_by_id", [](Pair p) { return tesk_ui_get_element_by_id(1, "parent") == p.parent ? 1 : 0; }},
        {"attach_root", [](Pair p) { return tesk_ui_attach_root(1, p.child); }},
        {"attach", [](Pair p) { return tesk_ui_attach(1, p.parent, p.child); }},
        {"detach", [](Pair p) { return tesk_ui_detach(1, p.parent, p.child); }},
        {"destroy_element", [](Pair p) { return tesk_ui_destroy_element(1, p.child); }},
        {"set_position", [=](Pair p) { return tesk_ui_set_position(1, p.child, half); }},
        {"set_origin", [=](Pair p) { return tesk_ui_set_origin(1, p.child, half); }},
        {"set_scale", [=](Pair p) { return tesk_ui_set_scale(1, p.child, half); }},
        {"set_rotation", [](Pair p) { return tesk_ui_set_rotation(1, p.child, 90.0f); }},
        {"set_enabled", [](Pair p) { return tesk_ui_set_enabled(1, p.child, 0); }},
        {"set_inherit_animation", [](Pair p) { return tesk_ui_set_inherit_animation(1, p.child, 0); }},
        {"set_opacity_mode", [](Pair p) { return tesk_ui_set_opacity_mode(1, p.child, 1); }},
        {"set_content_fill", [](Pair p) { return tesk_ui_set_content_fill(1, p.child, 1); }},
        {"set_content_align_x", [](Pair p) { return tesk_ui_set_content_align_x(1, p.child, 1); }},
        {"set_clip_to_bounds", [](Pair p) { return tesk_ui_set_clip_to_bounds(1, p.child, 1); }},
        {"set_clip_mask_alpha_threshold",
         [](Pair p) { return tesk_ui_set_clip_mask_alpha_threshold(1, p.child, 0.5f); }},
        {"set_hit_target", [](Pair p) { return tesk_ui_set_hit_target(1, p.child, 1); }},
        {"set_margin", [](Pair p) { return tesk_ui_set_margin(1, p.child, 1, 2, 3, 4); }},
        {"set_layout_size", [](Pair p) { return tesk_ui_set_layout_size(1, p.child, 5, 5); }},
        {"set_layout_absolute_aabb", [=](Pair p) { return tesk_ui_set_layout_absolute_aabb(1, p.child, box); }},
        {"set_layout_order", [](Pair p) { return tesk_ui_set_layout_order(1, p.child, 3); }},
        {"set_layout_type", [](Pair p) { return tesk_ui_set_layout_type(1, p.parent, 1); }},
        {"set_layout_grid_columns", [](Pair p) { return tesk_ui_set_layout_grid_columns(1, p.parent, 2); }},
        {"get_margin", [](Pair p) { return tesk_ui_get_margin(1, p.child, four); }},
        {"get_layout_size", [](Pair p) { return tesk_ui_get_layout_size(1, p.child, &point); }},
        {"get_grid_placement", [](Pair p) { return tesk_ui_get_grid_placement(1, p.child, cells); }},
        {"element_exists", [](Pair p) { return tesk_ui_element_exists(1, p.child) ? 1 : 0; }},
        {"set_renderable_circle", [](Pair p) {
             return tesk_ui_set_renderable_circle(1, p.child, {}, {}, 8, 0, 0, 0, 0, 0, 0);
         }},
        {"set_panel_slice", [](Pair p) { return tesk_ui_set_panel_slice(1, p.child, 1, 2, 3, 4); }, 1,
         [](Pair p) { tesk_ui_set_renderable_panel(1, p.child, 1); }},
        {"set_element_shader_params", [](Pair p) { return tesk_ui_set_element_shader_params(1, p.child, {}, {}); }},
        {"get_renderable_size", [](Pair p) { return tesk_ui_get_renderable_size(1, p.child, &point); }},
        {"set_input_handler", [](Pair p) { return tesk_ui_set_input_handler(1, p.child, 0, nullptr, nullptr, nullptr); }},
        {"set_input_options", [](Pair p) { return tesk_ui_set_input_options(1, p.child, {1, 6, 10, 500, 300, 'a', 0, 0}); }},
        {"vorel_input_set_options", [](Pair) { return vorel_input_set_options(1, {1, 6, 10, 500, 300, 'x', 1, 0}); }},
        {"stop_scroll", [](Pair p) { return tesk_ui_stop_scroll(1, p.child); }},
        {"get_scroll_offset", [](Pair p) {
             VorelInputPoint offset;
             return tesk_ui_get_scroll_offset(1, p.child, &offset);
         }},
        {"start_animation", [](Pair p) { return tesk_ui_start_animation(1, p.child, 0); }, 1,
         [](Pair p) {
             // The child's first animation has index 0, which is what the entry starts, so the
             // index written here is not passed on.
             int32_t index;
             const TeskUiAnimationFrame key{};
             tesk_ui_create_animation(1, p.child, &key, 1, &index);
         }},
        {"set_text_size", [](Pair p) { return tesk_ui_set_text_size(1, p.child, 12); }, 1,
         [](Pair p) { tesk_ui_set_renderable_text(1, p.child); }},
    };
}

// From a plugin's thread a call would change the tree the frame draws: every
// function refuses it with one error row and changes nothing.
TEST_F(UiApiFrame, EveryFunctionRefusesAnotherThreadWithOneRow) {
    for (const Call& call : callsOnATree()) {
        // Calls such as detach and destroy_element alter the tree, so each gets a pair of its own.
        const int32_t parent = createRoot();
        const int32_t child = create();
        ASSERT_EQ(tesk_ui_attach(window, parent, child), 1);
        // The lookup entry searches for this name and expects the newest parent, although earlier
        // rounds gave theirs the same name.
        ui().assignName(parent, "parent");
        const Pair pair{parent, child};
        call.setUp(pair);
        // Counted after setUp, so that its effects are not taken for those of the call.
        const size_t elementsBefore = ui().elements.size();
        const size_t rowsBefore = errors().size();

        // The refused run has to come first: the checks below need the child still under its
        // parent, which no longer holds once destroy_element or detach has succeeded.
        EXPECT_EQ(onOtherThread([&] { return call.run(pair); }), 0) << call.name;
        ASSERT_EQ(errors().size(), rowsBefore + 1) << call.name;
        EXPECT_EQ(errors().back(), wrongThreadRow) << call.name;
        EXPECT_EQ(ui().elements.size(), elementsBefore) << call.name;
        EXPECT_EQ(at(child).parent, parent) << call.name;

        // The same call with the same ids now succeeds and adds no row, so the refusal above was
        // about the thread alone.
        EXPECT_EQ(call.run(pair), call.onOwner) << call.name;
        EXPECT_EQ(errors().size(), rowsBefore + 1) << call.name;
    }
}

TEST_F(UiApiFrame, ArgumentChecksComeFirstAndStaySilentOnAnyThread) {
    const int32_t element = create();
    // On this thread a call that got past its argument check would log a row, so the empty log
    // shows that the check came first. The lambda returns 0 only because onOtherThread needs a
    // result to store.
    onOtherThread([&] {
        EXPECT_EQ(tesk_ui_create_element(window, nullptr), 0);
        EXPECT_EQ(tesk_ui_set_element_id(unknownWindow, element, nullptr), 0);
        EXPECT_EQ(tesk_ui_get_element_by_id(window, nullptr), -1);
        EXPECT_EQ(tesk_ui_get_margin(window, element, nullptr), 0);
        EXPECT_EQ(tesk_ui_get_layout_size(window, element, nullptr), 0);
        EXPECT_EQ(tesk_ui_get_grid_placement(window, element, nullptr), 0);
        return 0;
    });
    EXPECT_TRUE(errors().empty());
}

TEST_F(UiApiFrame, WrongThreadGivesZeroEvenForUnknownWindowsAndNameLookups) {
    create();
    tesk_ui_set_element_id(window, 1, "one");
    // From the wrong thread a lookup gives 0, not the -1 that stands for a null or unused name.
    EXPECT_EQ(onOtherThread([] { return tesk_ui_get_element_by_id(window, "one"); }), 0);
    // The thread is checked before the window: this logs a row, while an unknown window on the
    // process thread stays silent.
    EXPECT_EQ(onOtherThread([] { return tesk_ui_attach_root(unknownWindow, 1); }), 0);
    EXPECT_EQ(errors(), (std::vector<std::string>{wrongThreadRow, wrongThreadRow}));
}

TEST_F(UiApiFrame, UnknownWindowOrNoProviderFailsSilentlyAndMakesNoUi) {
    uint32_t id = 0;
    EXPECT_EQ(tesk_ui_create_element(unknownWindow, &id), 0);
    EXPECT_EQ(tesk_ui_get_element_by_id(unknownWindow, "x"), 0);
    EXPECT_EQ(registry.get(unknownWindow), nullptr);

    // Without a provider even window 1 cannot be found, and a failed call must not leave a UI
    // behind in the registry.
    Vorel::clearGlobalUiProvider();
    EXPECT_EQ(tesk_ui_create_element(window, &id), 0) << "the clearing thread passes the check";
    EXPECT_EQ(tesk_ui_attach_root(window, 1), 0);
    EXPECT_EQ(registry.get(window), nullptr);
    EXPECT_TRUE(errors().empty());
}

TEST_F(UiApiFrame, ThreadScopeSelectsItsProvidersWindows) {
    FakeWindows scoped;
    scoped.add(7, 10, 10);
    Vorel::UiRegistry scopedRegistry;
    int scope = 0;
    Vorel::setScopedUiProvider(&scope, Vorel::UiProvider{&scoped, &scopedRegistry, std::this_thread::get_id(), {}});
    // From here this thread's calls go to the provider registered under the address of scope, the
    // only one with a window 7. Both settings are undone before the locals they point to are gone.
    Vorel::setUiProviderThreadScope(&scope);
    const int32_t inScope = create(7);
    Vorel::clearUiProviderThreadScope();
    Vorel::clearScopedUiProvider(&scope);

    EXPECT_EQ(inScope, 1);
    EXPECT_NE(scopedRegistry.get(7), nullptr);
    EXPECT_EQ(registry.get(7), nullptr);
}

TEST_F(UiApiFrame, FirstCallMakesTheUiAtTheWindowsSizeAndFindsNoElement) {
    TeskUiPoint size{};
    // The element does not exist, so the result is 0, yet the window is known and its UI is made
    // all the same.
    EXPECT_EQ(tesk_ui_get_layout_size(otherWindow, 1, &size), 0);
    EXPECT_EQ(ui(otherWindow).outputSize, Point(300.0f, 150.0f));
    EXPECT_TRUE(ui(otherWindow).elements.empty());
}

TEST_F(UiApiFrame, ElementsOfOtherWindowsDestroyedOrNegativeChangeNothing) {
    const int32_t element = create();
    const int32_t destroyed = create();
    // Two extra elements come first so that the foreign id is one window 1 has not given out. Ids
    // are looked up per window, so one equal to that of element would simply change that element.
    create(otherWindow);
    create(otherWindow);
    const int32_t foreign = create(otherWindow);
    tesk_ui_destroy_element(window, destroyed);
    for (const int32_t id : {foreign, destroyed, -1}) {
        EXPECT_EQ(tesk_ui_set_rotation(window, id, 45.0f), 0) << id;
        EXPECT_EQ(tesk_ui_set_layout_gap(window, id, 3.0f), 0) << id;
        EXPECT_EQ(tesk_ui_set_element_id(window, id, "x"), 0) << id;
    }
    EXPECT_EQ(tesk_ui_get_element_by_id(window, "x"), -1);
    EXPECT_EQ(at(element).renderable->getRotation().value, 0.0);
    EXPECT_EQ(ui(otherWindow).findElement(foreign)->layout.gap, 0.0f);
}

} // namespace
} // namespace UiApiTest

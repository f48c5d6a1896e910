/*
 * Checks how long an animation keeps the data behind its end callback, and how handles to an
 * element's renderable behave. SetUp gives the element a short animation; the tests then install
 * `recordEndTime` together with a shared hold and count releases to see when the animation lets
 * go. The hold points at `ends`, which is also what the callback receives as its user pointer.
 */
#include "native/UiScriptSupport.h"

#include "UiApiFixture.h"
#include "native/vorel_renderable.h"

#include <memory>
#include <vector>

namespace UiApiTest {
namespace {

void recordEndTime(void* user, double time) {
    static_cast<std::vector<double>*>(user)->push_back(time);
}

class UiScriptSupport : public UiApiFixture {
protected:
    // An animation of two keys one second apart on the element.
    void SetUp() override {
        TeskUiAnimationFrame frames[2] = {};
        frames[1].time = 1;
        ASSERT_EQ(tesk_ui_create_animation(window, element, frames, 2, &index), 1);
    }

    // A share of the end times whose release is counted (also after the
    // test, when the window's UI goes with the fixture).
    std::shared_ptr<void> newHold() {
        // The hold does not own `ends`; its deleter only counts. It captures a share of the
        // counter instead of `this`, because the base fixture's UI may drop the last hold after
        // the members of this class are gone.
        return std::shared_ptr<void>(&ends, [count = releaseCount](void*) { ++*count; });
    }
    int installHeld(std::shared_ptr<void> hold, int32_t at) {
        // Moved on so that the helper keeps no share of its own, which would distort the use
        // count.
        return Vorel::setOnAnimationEndHeld(window, element, at, &recordEndTime, std::move(hold));
    }

    const int32_t element = create();
    int32_t index = -1;
    std::vector<double> ends;
    std::shared_ptr<int> releaseCount = std::make_shared<int>(0);
    // Bound to the counter above, so it must be declared after it: members are initialised in
    // order of declaration.
    const int& releases = *releaseCount;
};

TEST_F(UiScriptSupport, TheAnimationCallsItsHeldEndAndKeepsOneHoldThroughReinstalling) {
    const auto hold = newHold();
    ASSERT_EQ(installHeld(hold, index), 1);
    // The second installation has to drop the share of the first, or the use count below would be
    // 3.
    ASSERT_EQ(installHeld(hold, index), 1);
    ASSERT_EQ(tesk_ui_start_animation(window, element, index), 1);
    // The last key is at one second, so a step to two seconds passes the end, and the callback
    // must run exactly once.
    at(element).renderable->animate(ui().time + 2);
    EXPECT_EQ(ends.size(), 1u);
    EXPECT_EQ(hold.use_count(), 2) << "the test's share and the animation's";
    EXPECT_EQ(releases, 0);
}

// What the hold keeps (a script function) goes with the animation, not with
// the process.
TEST_F(UiScriptSupport, TheHoldGoesWithTheAnimationItsCallbackOrAFailedCall) {
    ASSERT_EQ(installHeld(newHold(), index), 1);
    EXPECT_EQ(Vorel::setOnAnimationEndHeld(window, element, index, nullptr, nullptr), 1);
    EXPECT_EQ(releases, 1) << "cleared";

    // Two new holds are made, but only the refused one is released at once, taking the count from
    // 1 to 2. The second stays with the animation until the renderable is replaced.
    EXPECT_EQ(installHeld(newHold(), index + 1), 0);
    EXPECT_EQ(installHeld(newHold(), index), 1);
    EXPECT_EQ(releases, 2) << "refused for an animation the renderable lacks";
    ASSERT_EQ(tesk_ui_set_renderable_text(window, element), 1);
    EXPECT_EQ(releases, 3) << "renderable replaced";

    // A new element is needed because the first one lost its animation along with its old
    // renderable.
    const int32_t other = create();
    int32_t otherIndex = -1;
    const TeskUiAnimationFrame key{};
    ASSERT_EQ(tesk_ui_create_animation(window, other, &key, 1, &otherIndex), 1);
    ASSERT_EQ(Vorel::setOnAnimationEndHeld(window, other, otherIndex, &recordEndTime, newHold()),
              1);
    ASSERT_EQ(tesk_ui_destroy_element(window, other), 1);
    EXPECT_EQ(releases, 4) << "element destroyed";
    EXPECT_EQ(Vorel::setOnAnimationEndHeld(unknownWindow, element, 0, &recordEndTime, newHold()),
              0);
    EXPECT_EQ(releases, 5) << "unknown window";
}

TEST_F(UiScriptSupport, RenderableHandlesAreNewPerCallAndNeverMakeAWindowsUi) {
    int scope = 0;
    // The address of a local serves as the scope, so the thread must give it up before the test
    // returns.
    vorel_renderable_set_thread_scope(&scope);
    const uint32_t first = Vorel::registerElementRenderable(window, element);
    const uint32_t second = Vorel::registerElementRenderable(window, element);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
    // The first handle still resolves after the second was registered for the same renderable.
    EXPECT_EQ(vorel_renderable_resolve(first), at(element).renderable.get());
    EXPECT_EQ(Vorel::registerElementRenderable(window, 999), 0u);
    EXPECT_EQ(Vorel::registerElementRenderable(unknownWindow, element), 0u);
    // Asking for a handle in an unknown window must not create that window's UI as a side effect.
    EXPECT_EQ(registry.get(unknownWindow), nullptr);
    vorel_renderable_clear_all();
    vorel_renderable_clear_thread_scope();
}

} // namespace
} // namespace UiApiTest

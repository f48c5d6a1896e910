/*
 * Checks the registry that ties a script function to a runtime, window, element and name, through
 * the contexts it hands out and lists. A context starts active, may be displaced or cleared, and
 * stays listed until it is released. "onAnimationEnd:" names take their old context again, while
 * "Press" gets a new one for each registration. The release of a context that still has its
 * runtime is queued on the script thread, so tests run the queued tasks before they expect it
 * gone.
 */
#include "modules/ui/UiCallbackRegistry.h"

#include "app/Profiler.h"
#include "modules/ui/UserInterfaceInternal.h"
#include "scripting/PromiseOutcomeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;

// Compares addresses without reading through the pointer, so it may be asked about a context that
// has already been released.
bool registered(const UiCallbackContext* context) {
    const auto all = registeredCallbackContexts();
    return std::any_of(all.begin(), all.end(),
                       [&](const auto& entry) { return entry.get() == context; });
}

// Contexts of earlier tests stay in the process-wide registry; every test
// releases what it registered so that none outlives its runtime.
void releaseEveryContext() {
    clearAllCallbackContexts();
    for (const auto& context : registeredCallbackContexts()) {
        releaseInputCallback(context.get());
    }
}

class UiCallbackRegistryTest : public Vorel::Testing::PromiseOutcomeFixture {
protected:
    // This body runs before the base fixture is torn down, so the runtime still exists while the
    // contexts go.
    ~UiCallbackRegistryTest() override { releaseEveryContext(); }

    // With the default window and element, two calls with one name share a key, and the second
    // displaces or renews the first.
    UiCallbackContext* set(const char* name, uint32_t window = 1, int32_t element = 5) {
        return setCallbackContext(window, element, name, runtime,
                                  runtime.context().eval("(() => {})", "<test>"));
    }
};

struct KeyCase {
    uint32_t window;
    int32_t element;
    const char* name;
    std::string suffix;
};

TEST_F(UiCallbackRegistryTest, KeysJoinRuntimeWindowElementAndNameInDecimal) {
    // The runtime's address leads the key, so equal windows, elements and names in two runtimes
    // stay apart.
    const std::string runtimePart = std::to_string(reinterpret_cast<uintptr_t>(&runtime));
    // The window is printed unsigned and the element signed, hence 4294967295 beside -1. A colon
    // within the name is kept as it is.
    const KeyCase cases[] = {
        {1, 5, "Press", ":1:5:Press"},
        {4294967295u, -1, "onPress", ":4294967295:-1:onPress"},
        {0, 0, "onAnimationEnd:12", ":0:0:onAnimationEnd:12"},
    };
    for (const KeyCase& keyCase : cases) {
        EXPECT_EQ(callbackKey(&runtime, keyCase.window, keyCase.element, keyCase.name),
                  runtimePart + keyCase.suffix);
    }
}

TEST_F(UiCallbackRegistryTest, InputNamesGetNewContextsAndTheDisplacedOneStaysUntilReleased) {
    UiCallbackContext* first = set("Press");
    UiCallbackContext* second = set("Press");
    ASSERT_NE(first, second);
    EXPECT_TRUE(first->isActive());
    EXPECT_TRUE(registered(first));

    releaseInputCallback(first);
    // The release waits behind the events queued before it on the script thread.
    EXPECT_TRUE(registered(first));
    runtime.processScriptThreadTasks(0);
    EXPECT_FALSE(registered(first));
    EXPECT_TRUE(registered(second));
    EXPECT_TRUE(second->isActive());
}

// With profiling on, the gauge follows every registration and release.
TEST_F(UiCallbackRegistryTest, TheContextGaugeCountsRegisteredAndDisplacedContexts) {
    Vorel::Profiler& profiler = Vorel::Profiler::instance();
    profiler.setEnabled(true);
    profiler.reset();
    const auto gauge = [&profiler] {
        for (const auto& entry : profiler.snapshot().gauges) {
            if (entry.name == "ui.callbackContexts") {
                return entry.current;
            }
        }
        // Returned when the gauge is not listed, so that a missing gauge fails the comparison
        // instead of passing for a count.
        return uint64_t{999};
    };
    const uint64_t before = registeredCallbackContexts().size();
    UiCallbackContext* first = set("Press");
    set("Press");
    // The displaced context is still registered, so both registrations count until the first one
    // is released.
    EXPECT_EQ(gauge(), before + 2);
    releaseInputCallback(first);
    runtime.processScriptThreadTasks(0);
    EXPECT_EQ(gauge(), before + 1);
    // The profiler is shared by the whole process, so it is switched off and emptied for the tests
    // that follow.
    profiler.setEnabled(false);
    profiler.reset();
}

TEST_F(UiCallbackRegistryTest, AnimationEndNamesReuseTheirContextUnderANewGeneration) {
    UiCallbackContext* first = set("onAnimationEnd:0");
    const uint64_t generation = first->currentGeneration();
    EXPECT_EQ(set("onAnimationEnd:0"), first);
    EXPECT_EQ(first->currentGeneration(), generation + 1);
    // Work that carries the older generation finds no function after a renewal, which is how
    // queued ends of the old function get dropped.
    EXPECT_FALSE(first->callbackOf(generation).has_value());
    EXPECT_TRUE(first->callbackOf(generation + 1).has_value());
}

TEST_F(UiCallbackRegistryTest, ClearedContextsAreReactivatedOnlyForAnimationEndNames) {
    UiCallbackContext* animation = set("onAnimationEnd:2");
    clearCallbackContext(1, 5, "onAnimationEnd:2", runtime);
    EXPECT_FALSE(animation->isActive());
    EXPECT_EQ(set("onAnimationEnd:2"), animation);
    EXPECT_TRUE(animation->isActive());

    // The same steps with an input name: the cleared context is not revived but stays listed and
    // inactive beside its replacement.
    UiCallbackContext* press = set("Press");
    clearCallbackContext(1, 5, "Press", runtime);
    UiCallbackContext* replacement = set("Press");
    EXPECT_NE(replacement, press);
    EXPECT_TRUE(registered(press));
    EXPECT_FALSE(press->isActive());
}

TEST_F(UiCallbackRegistryTest, ClearingARuntimeDetachesItsContextsAndReleaseThenRunsAtOnce) {
    UiCallbackContext* animation = set("onAnimationEnd:0");
    UiCallbackContext* press = set("Press");
    clearCallbackContextsForScripting(runtime);
    EXPECT_EQ(animation->runtime(), nullptr);
    EXPECT_FALSE(press->isActive());

    UiCallbackContext* renewed = set("onAnimationEnd:0");
    // A detached context is not taken up again, even under an animation-end name.
    EXPECT_NE(renewed, animation);
    EXPECT_TRUE(registered(animation));

    // Detached: nothing is queued, the context leaves the registry now.
    releaseInputCallback(press);
    EXPECT_FALSE(registered(press));
    // Zero tasks run shows that the release was not merely queued as well.
    EXPECT_EQ(runtime.processScriptThreadTasks(0), 0u);
}

TEST_F(UiCallbackRegistryTest, RestartDetachesTheOldRuntimesContextsBeforeItsEngineGoes) {
    UiCallbackContext* press = set("Press");
    restartEngine();
    // The registry keeps the context alive over the restart, so the pointer can still be read.
    EXPECT_EQ(press->runtime(), nullptr);
    EXPECT_FALSE(press->callbackOf(press->currentGeneration()).has_value());
}

TEST_F(UiCallbackRegistryTest, ClearingAnotherRuntimeLeavesThisOnesContexts) {
    UiCallbackContext* press = set("Press");
    Vorel::Scripting other;
    clearCallbackContextsForScripting(other);
    EXPECT_TRUE(press->isActive());
    EXPECT_EQ(press->runtime(), &runtime);
}

// Here a script thread really runs, unlike in the fixture above, whose tests process the script
// tasks themselves.
class UiCallbackRegistryThreadTest : public Vorel::Testing::RuntimeFixture {
protected:
    ~UiCallbackRegistryThreadTest() override { releaseEveryContext(); }
};

TEST_F(UiCallbackRegistryThreadTest, RegistrationOffTheRunningScriptThreadIsRefused) {
    ASSERT_TRUE(start());
    // The function is made on the script thread, which owns the engine; only the registration is
    // tried from the test's thread.
    qjs::Value callback = onScriptThread(
        [](Vorel::Scripting& owner) { return owner.context().eval("(() => {})", "<test>"); });
    EXPECT_EQ(setCallbackContext(1, 5, "Press", runtime, std::move(callback)), nullptr);
    EXPECT_TRUE(log.hasError("setCallbackContext called off script thread for Press"));
    EXPECT_TRUE(registeredCallbackContexts().empty());
    runtime.stopScriptThread();
}

} // namespace

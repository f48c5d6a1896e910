/*
 * Calls the window functions from script in several situations: no compositor, a bare window
 * record, a window already destroyed. Missing arguments and failed conversions are thrown by the
 * call itself and read with describe(). Answers that depend on the compositor come through a
 * promise and are read with settle(), or with track() and outcome() where something has to happen
 * between the call and its work. The rows of a table run in order on one fixture, so an earlier
 * row can change what a later one finds.
 */
#include "CompositorScriptFixture.h"
#include "compositor/tesk_compositor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using Case = std::pair<const char*, const char*>;

class WindowFunctionsTest : public TeskTest::CompositorScriptFixture {
protected:
    // The array is taken by reference so that its length is deduced and a table can grow without a
    // count to keep in step. Each call is settled before the next one starts.
    template <std::size_t Count>
    void expectSettled(const Case (&cases)[Count]) {
        for (const auto& [call, expected] : cases) {
            EXPECT_EQ(settle(call), expected) << call;
        }
    }
};

// Argument errors are thrown at once, before any promise exists.
TEST_F(WindowFunctionsTest, MissingArgumentsAndFailedConversionsAreThrownAtOnce) {
    // No compositor is installed here, yet no row mentions a missing window: the arguments are
    // counted and converted before any window is looked for. The options of setUiScaling are also
    // read during the call, so the getter's RangeError comes out as a throw.
    const Case cases[] = {
        {"C.destroyWindow()", "throws TypeError: Expected at least 1 arguments but received 0"},
        {"C.setTitle(1)", "throws TypeError: Expected at least 2 arguments but received 1"},
        {"C.startResize(1)", "throws TypeError: Expected at least 2 arguments but received 1"},
        {"C.resizeWindow(1, 2)", "throws TypeError: Expected at least 3 arguments but received 2"},
        {"C.setClearColor(1, 0, 0, 0)",
         "throws TypeError: Expected at least 5 arguments but received 4"},
        {"C.setClearColour(1, 0, 0, 0)",
         "throws TypeError: Expected at least 5 arguments but received 4"},
        {"C.setKeyboardInteractivity(1)",
         "throws TypeError: Expected at least 2 arguments but received 1"},
        {"C.getWindowInfo()", "throws TypeError: Expected at least 1 arguments but received 0"},
        {"C.getScaleStatus()", "throws TypeError: Expected at least 1 arguments but received 0"},
        {"C.setUiScaling(1)", "throws TypeError: Expected at least 2 arguments but received 1"},
        {"C.setTitle(1, Symbol('s'))", "throws TypeError: cannot convert symbol to string"},
        {"C.setUiScaling(1, {mode: Symbol('m')})",
         "throws TypeError: cannot convert symbol to string"},
        {"C.setUiScaling(1, {get referenceWidth() { throw new RangeError('w'); }})",
         "throws RangeError: w"},
    };
    // describe() is used because these errors leave the call directly, and there is no promise to
    // settle.
    for (const auto& [call, expected] : cases) {
        EXPECT_EQ(describe(call), expected) << call;
    }
}

TEST_F(WindowFunctionsTest, WithoutTheCompositorEveryCallRejectsWithItsOwnText) {
    // The window is checked before the other arguments are judged: startResize with the unknown
    // edge 'sideways' still reports the missing window. An id of -1 is a missing window too, not
    // an argument error. The lock state can be asked without a compositor, and extra arguments do
    // not disturb it.
    const Case cases[] = {
        {"C.destroyWindow(1)", "rejected:Window does not exist"},
        {"C.destroyWindow(-1)", "rejected:Window does not exist"},
        {"C.setTitle(1, 't')", "rejected:Window does not exist"},
        {"C.startResize(1, 'sideways')", "rejected:Window does not exist"},
        {"C.setCursor(1, 'default')", "rejected:Window does not exist"},
        {"C.elevateWindow(1)", "rejected:Window does not exist"},
        {"C.focusWindow(1)", "rejected:Raw window cannot receive keyboard focus"},
        {"C.cleanup()", "rejected:Failed to cleanup compositor"},
        {"C.listWindows()", "rejected:Failed to list windows"},
        {"C.getWindowInfo(1)", "rejected:Window does not exist"},
        {"C.getScaleStatus(1)", "rejected:Window does not exist"},
        {"C.setUiScaling(1, {})", "rejected:Could not set UI scaling"},
        {"C.sessionLockState()", "resolved:unlocked"},
        {"C.sessionLockState(1, 2)", "resolved:unlocked"},
        {"C.unlockSession()", "rejected:No confirmed session lock to unlock"},
    };
    expectSettled(cases);
}

// A record without an xdg toplevel, renderer or client: the requests only a
// toplevel takes resolve false, the ones that must act reject.
TEST_F(WindowFunctionsTest, AWindowWithoutToplevelRefusesAsEachFunctionReports) {
    installCompositor();
    addWindow(3);
    // Edge names must match exactly, so another case, an underscore or an empty name rejects. That
    // check comes before the toplevel is needed, since 'bottom-right' gets as far as resolving
    // false. Colour values outside 0 to 1 are not thrown as argument errors, and minimise works
    // without its second argument. A resize resolves true even though there is no toplevel.
    const Case cases[] = {
        {"C.setTitle(3, 'bar')", "resolved:false"},
        {"C.setAppId(3, 'tesk')", "resolved:false"},
        {"C.setMaximized(3, true)", "resolved:false"},
        {"C.setMaximised(3, true)", "resolved:false"},
        {"C.setFullscreen(3, true)", "resolved:false"},
        {"C.minimize(3, true)", "resolved:false"},
        {"C.minimise(3)", "resolved:false"},
        {"C.startMove(3)", "resolved:false"},
        {"C.startResize(3, 'bottom-right')", "resolved:false"},
        {"C.startResize(3, 'Bottom-right')", "rejected:Unknown resize edge"},
        {"C.startResize(3, 'bottom_right')", "rejected:Unknown resize edge"},
        {"C.startResize(3, '')", "rejected:Unknown resize edge"},
        {"C.setClearColor(3, 2, -1, 0.5, 1)", "rejected:Failed to set clear color"},
        {"C.setClearColour(3, 2, -1, 0.5, 1)", "rejected:Failed to set clear color"},
        {"C.resizeWindow(3, 10, 10)", "resolved:true"},
        {"C.focusWindow(3)", "rejected:Raw window cannot receive keyboard focus"},
        {"C.setKeyboardInteractivity(3, 'exclusive')", "resolved:false"},
        {"C.setPointerEvents(3, true)", "resolved:false"},
        {"C.elevateWindow(3)", "resolved:false"},
        {"C.lowerWindow(3)", "resolved:false"},
        {"C.setCursor(3, '')", "resolved:false"},
        {"C.getScaleStatus(3)", "rejected:Failed to get scale status"},
        {"C.setWindowRenderingEnabled(3, 0)", "resolved:true"},
    };
    expectSettled(cases);
    // The last row passed 0, which must be taken as false. The resolved true does not show which
    // value was stored, so the record itself is checked.
    EXPECT_FALSE(compositor.windows.at(3)->renderingEnabled);
}

TEST_F(WindowFunctionsTest, DestroyAndCleanupEndWindowsForGood) {
    installCompositor();
    addWindow(3);
    addWindow(4);
    // The order of the rows matters: the second destroy of 3 must find nothing, and 4 must be gone
    // because of cleanup(), not because it was destroyed by name.
    const Case cases[] = {
        {"C.destroyWindow(3)", "resolved:true"},
        {"C.destroyWindow(3)", "rejected:Window does not exist"},
        {"C.cleanup()", "resolved:true"},
        {"C.destroyWindow(4)", "rejected:Window does not exist"},
    };
    expectSettled(cases);
}

// The window is looked for when the main thread runs the call, not when
// the script makes it.
TEST_F(WindowFunctionsTest, AWindowGoneBeforeTheMainThreadRunsTheCallIsMissing) {
    installCompositor();
    addWindow(3);
    // Both promises are tracked under their own names and left waiting, since settling them here
    // would run their work while the window still exists.
    eval("track('info', C.getWindowInfo(3)); track('title', C.setTitle(3, 't'));");
    // The destroy is called straight from C++, so it takes effect ahead of the two waiting calls.
    // If it failed, the checks below would prove nothing, so the test stops here.
    ASSERT_TRUE(tesk_destroy_window(3));
    runUntilIdle();
    EXPECT_EQ(outcome("info"), "rejected:Window does not exist");
    EXPECT_EQ(outcome("title"), "rejected:Window does not exist");
}

TEST_F(WindowFunctionsTest, AliasPairsAreTwoFunctionsOfOneBehaviour) {
    installCompositor();
    addWindow(3);
    // The third entry is the parameter count of both functions joined by a comma, so "2,2" means
    // that each of the two has a length of 2.
    const char* const pairs[][3] = {{"setMaximized", "setMaximised", "2,2"},
                                    {"minimize", "minimise", "1,1"},
                                    {"setClearColor", "setClearColour", "5,5"}};
    for (const auto& [name, alias, lengths] : pairs) {
        const std::string both = std::string("[C.") + name + ", C." + alias + "]";
        EXPECT_EQ(eval(both + ".map(f => f.length).join()"), lengths) << name;
        // With two elements and no start value, reduce runs its function once and gives a !== b,
        // so "true" means two separate function objects.
        EXPECT_EQ(eval(both + ".reduce((a, b) => a !== b)"), "true") << name;
    }
    // Each alias is compared with its partner instead of a fixed text, so these lines hold the
    // pair together whatever the answer itself is.
    EXPECT_EQ(settle("C.setMaximised(-1, true)"), settle("C.setMaximized(-1, true)"));
    EXPECT_EQ(settle("C.minimise(3)"), settle("C.minimize(3)"));
    EXPECT_EQ(settle("C.setClearColour(3, 0, 0, 0, 1)"), settle("C.setClearColor(3, 0, 0, 0, 1)"));
}

} // namespace

/*
 * Follows input handlers from the script setter to the event that reaches the script function,
 * with recorded calls in place of the C functions. A setter registers a context for its function
 * and queues the C call that installs it. The record keeps the user pointer of each installed
 * handler by kind, and deliverTo() hands it back to the real bridge as the C layer would. The
 * other tests cover window-wide handler sets, scrolling and options, and the failures after which
 * no context may stay registered.
 */
#include "InputEventFixture.h"
#include "RecordingUiCalls.h"
#include "UiModuleFixture.h"
#include "modules/ui/UiCallbackRegistry.h"
#include "modules/ui/UiInputBridge.h"
#include "modules/ui/UserInterfaceInternal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::Testing::uiCallRecord;

class UiInputHandlersTest : public Vorel::Testing::UiModuleFixture {
protected:
    UiInputHandlersTest() {
        uiCallRecord() = {};
        // One function serves all the tests and notes the event's kind as script sees it, such as
        // "longPress" for kind 5.
        eval("globalThis.seen = []; globalThis.f = (e) => { seen.push(e.kind); };");
    }

    // The members are destroyed only after this body, so the recorded table is still in use while
    // the contexts are released.
    ~UiInputHandlersTest() override {
        clearAllCallbackContexts();
        for (const auto& context : registeredCallbackContexts()) {
            releaseInputCallback(context.get());
        }
    }

    std::vector<std::string>& calls() { return uiCallRecord().calls; }

    // Delivers an event of `kind` to the handler last installed for it.
    std::string deliverTo(int kind) {
        Vorel::Testing::HandMadeInputEvent event(kind);
        uiInputBridge(&event.record, uiCallRecord().users.at(kind));
        runtime.processScriptThreadTasks(0);
        return eval("seen.join(',')");
    }

    const UiNativeCalls recording = Vorel::Testing::recordingUiCalls();
    UiNativeCallsOverride calledInstead{recording};
};

struct SettleCase {
    const char* script;
    const char* call;
};

TEST_F(UiInputHandlersTest, ElementSettersInstallTheBridgeForTheirKindOrClear) {
    // The third number is the event kind, 0 to 7, the same one that deliverTo() takes. null and
    // undefined clear a handler: bridge and user become "none", while the release function is
    // still passed. The hit target goes by truthiness, so 'yes' gives 1.
    const SettleCase cases[] = {
        {"ui.setOnPress(1, 2, f)", "setInputHandler(1,2,0,bridge,user,release)"},
        {"ui.setOnActivate(1, 2, f)", "setInputHandler(1,2,1,bridge,user,release)"},
        {"ui.setOnHover(1, 2, f)", "setInputHandler(1,2,2,bridge,user,release)"},
        {"ui.setOnDrag(1, 2, f)", "setInputHandler(1,2,3,bridge,user,release)"},
        {"ui.setOnScroll(1, 2, f)", "setInputHandler(1,2,4,bridge,user,release)"},
        {"ui.setOnLongPress(1, 2, f)", "setInputHandler(1,2,5,bridge,user,release)"},
        {"ui.setOnDoubleActivate(1, 2, f)", "setInputHandler(1,2,6,bridge,user,release)"},
        {"ui.setOnTransform(1, 2, f)", "setInputHandler(1,2,7,bridge,user,release)"},
        {"ui.setOnPress(1, 2, null)", "setInputHandler(1,2,0,none,none,release)"},
        {"ui.setOnPress(1, 2, undefined)", "setInputHandler(1,2,0,none,none,release)"},
        {"ui.setHitTarget(1, 2, 0)", "setHitTarget(1,2,0)"},
        {"ui.setHitTarget(1, 2, 'yes')", "setHitTarget(1,2,1)"},
    };
    for (const SettleCase& settleCase : cases) {
        // Only the list of calls is emptied; the recorded users and the result stay as they are.
        calls().clear();
        EXPECT_EQ(settle(settleCase.script), "resolved:true") << settleCase.script;
        EXPECT_EQ(calls(), std::vector<std::string>{settleCase.call}) << settleCase.script;
    }
}

TEST_F(UiInputHandlersTest, AnInstalledElementHandlerReceivesItsEvents) {
    EXPECT_EQ(settle("ui.setOnLongPress(1, 2, f)"), "resolved:true");
    EXPECT_EQ(deliverTo(5), "longPress");
}

TEST_F(UiInputHandlersTest, WindowHandlerSetsReadTheOnKeysInKindOrder) {
    // The pattern has one place for each kind, in the order of the kind numbers, with a letter
    // where a function was given. "---D---T" therefore means kinds 3 and 7. null counts as not
    // given, and a key without "on" is ignored. The number 0 has none of the keys, so it reads as
    // an empty set.
    const SettleCase cases[] = {
        {"input.setHandlers(1, {onPress: f})", "setWindowHandlers(1,P-------,release)"},
        {"input.setHandlers(1, {onDrag: f, onTransform: f, onScroll: null})",
         "setWindowHandlers(1,---D---T,release)"},
        {"input.setHandlers(1, {})", "setWindowHandlers(1,--------,release)"},
        {"input.setHandlers(1, {press: f})", "setWindowHandlers(1,--------,release)"},
        {"input.setHandlers(1, 0)", "setWindowHandlers(1,--------,release)"},
    };
    for (const SettleCase& settleCase : cases) {
        calls().clear();
        EXPECT_EQ(settle(settleCase.script), "resolved:true") << settleCase.script;
        EXPECT_EQ(calls(), std::vector<std::string>{settleCase.call}) << settleCase.script;
    }
    // The recorded call shows only which kinds were set, so an event is sent to prove that the
    // user pointer leads to the function.
    EXPECT_EQ(settle("input.setHandlers(1, {onHover: f})"), "resolved:true");
    EXPECT_EQ(deliverTo(2), "hover");
}

TEST_F(UiInputHandlersTest, ScrollAndOptionFunctionsPassTheirRecords) {
    // Values left out are filled in: false for setScroll still passes axis y and step 40, and
    // empty window options pass 500 where longPressMs would go. A point needs both coordinates, so
    // {y: 120} scrolls to 0,0.
    const struct {
        const char* script;
        const char* call;
        const char* outcome;
    } cases[] = {
        {"ui.setScroll(1, 2, {axis: 'x', wheelStep: 12})", "setScroll(1,2,1,x,12)",
         "resolved:true"},
        {"ui.setScroll(1, 2, false)", "setScroll(1,2,0,y,40)", "resolved:true"},
        {"ui.stopScroll(1, 2)", "stopScroll(1,2)", "resolved:true"},
        {"ui.scrollTo(1, 2, {y: 120})", "scrollTo(1,2,0,0)", "resolved:true"},
        {"ui.getScrollOffset(1, 2).then((o) => JSON.stringify(o))", "getScrollOffset(1,2)",
         "resolved:{\"x\":0,\"y\":0}"},
        {"ui.setInputOptions(1, 2, {longPressMs: 800})", "setInputOptions(1,2,136,800)",
         "resolved:true"},
        {"input.setOptions(1, {})", "setWindowOptions(1,128,500)", "resolved:true"},
    };
    for (const auto& testCase : cases) {
        calls().clear();
        EXPECT_EQ(settle(testCase.script), testCase.outcome) << testCase.script;
        EXPECT_EQ(calls(), std::vector<std::string>{testCase.call}) << testCase.script;
    }
    uiCallRecord().result = 0;
    // The usual value here is an offset, so a failed C call rejects the promise instead of
    // resolving it to false.
    EXPECT_EQ(settle("ui.getScrollOffset(1, 2)"), "rejected:scroll element unavailable");
}

TEST_F(UiInputHandlersTest, HandlersWhoseInstallationNeverRunsAreReleased) {
    // The contexts are registered during these calls, three in all, before any C call has run. If
    // the C call never comes, the C layer cannot release them, so the bindings have to.
    eval("track('queued', ui.setOnPress(1, 2, f));"
         "track('window', input.setHandlers(1, {onPress: f, onHover: f}));");
    runtime.closeProcessThreadTasks();
    // Refused on entry rather than cancelled in the queue, which is a second way for a context to
    // be left over.
    eval("track('late', ui.setOnDrag(1, 2, f));");
    runUntilIdle();
    // The contexts still have their runtime, so their release waits on the script thread and must
    // run before the registry is checked.
    runtime.processScriptThreadTasks(0);
    EXPECT_EQ(outcome("queued"), "rejected:Presentation request cancelled: runtime is closing");
    EXPECT_EQ(outcome("window"), "rejected:Presentation request cancelled: runtime is closing");
    EXPECT_EQ(outcome("late"), "rejected:Presentation request rejected: runtime is closing");
    EXPECT_TRUE(registeredCallbackContexts().empty());
    EXPECT_TRUE(calls().empty());
}

struct HandlerThrowCase {
    const char* script;
    const char* error;
};

TEST_F(UiInputHandlersTest, BadHandlersThrowAtOnceAndRegisterNothing) {
    // null as a handler clears it, but a missing argument, a number or a text throws. In a window
    // set, null in place of the object throws because no property can be read from it, unlike the
    // number 0.
    const HandlerThrowCase cases[] = {
        {"ui.setOnPress(1, 2, 5)", "InternalError: input handler must be a function or null"},
        {"ui.setOnPress(1, 2, 'f')", "InternalError: input handler must be a function or null"},
        {"ui.setOnPress(1, 2)", "TypeError: Expected at least 3 arguments but received 2"},
        {"input.setHandlers(1, {onHover: 1})", "InternalError: onHover must be a function"},
        {"input.setHandlers(1, {onPress: f, onDrag: 1})",
         "InternalError: onDrag must be a function"},
        {"input.setHandlers(1, null)", "TypeError: cannot read property 'onPress' of null"},
        {"input.setHandlers(1)", "TypeError: Expected at least 2 arguments but received 1"},
        {"ui.setScroll(1, 2, 1)", "InternalError: scroll must be a boolean or options object"},
        {"input.setOptions(1, {dragAxis: 'up'})", "InternalError: dragAxis must be any, x or y"},
        {"ui.setInputOptions(1, 2, null)",
         "TypeError: cannot read property 'mouseTolerance' of null"},
    };
    for (const HandlerThrowCase& throwCase : cases) {
        EXPECT_EQ(thrown(throwCase.script), throwCase.error) << throwCase.script;
        // Checked before any queued task runs. In the case with a valid onPress and a bad onDrag,
        // a context registered and then queued for release would still be listed, so the whole set
        // must be checked before the first registration.
        EXPECT_TRUE(registeredCallbackContexts().empty()) << throwCase.script;
    }
    runUntilIdle();
    EXPECT_TRUE(calls().empty());
}

TEST_F(UiInputHandlersTest, WindowHandlerGettersRunOnceEachInKindOrder) {
    // The getters are defined in a mixed order, so the expected order can only come from the
    // binding and not from the object.
    eval("globalThis.read = [];"
         "globalThis.spy = {};"
         "for (const kind of ['Transform', 'Press', 'Scroll', 'Hover', 'Drag', 'Activate',"
         "                    'LongPress', 'DoubleActivate'])"
         "  Object.defineProperty(spy, 'on' + kind, {get() { read.push(kind); return f; }});");
    EXPECT_EQ(settle("input.setHandlers(1, spy)"), "resolved:true");
    // Each name appears once. A second read could return something other than the value that was
    // checked.
    EXPECT_EQ(eval("read.join(',')"),
              "Press,Activate,Hover,Drag,Scroll,LongPress,DoubleActivate,Transform");
}

} // namespace

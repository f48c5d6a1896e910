/*
 * Calls the animation-end bridge with contexts registered as "onAnimationEnd:0" and reads back
 * what their script functions pushed. A bridge call only queues work, so ends() first runs the
 * script thread's tasks and then joins the global array.
 */
#include "modules/ui/UiAnimationEndBridge.h"

#include "modules/ui/UiCallbackRegistry.h"
#include "modules/ui/UserInterfaceInternal.h"
#include "scripting/PromiseOutcomeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;

class UiAnimationEndBridgeTest : public Vorel::Testing::PromiseOutcomeFixture {
protected:
    UiAnimationEndBridgeTest() { eval("globalThis.ends = [];"); }

    ~UiAnimationEndBridgeTest() override {
        clearAllCallbackContexts();
        for (const auto& context : registeredCallbackContexts()) {
            releaseInputCallback(context.get());
        }
    }

    UiCallbackContext* onEnd(const std::string& body) {
        return setCallbackContext(1, 5, "onAnimationEnd:0", runtime,
                                  runtime.context().eval("(" + body + ")", "<test>"));
    }

    std::string ends() {
        runtime.processScriptThreadTasks(0);
        return eval("ends.join(',')");
    }
};

TEST_F(UiAnimationEndBridgeTest, EndsQueuedBeforeANewFunctionAreDroppedAndLaterOnesCallIt) {
    UiCallbackContext* context = onEnd("(t) => { ends.push('old ' + t); }");
    // This end is queued under the first function's registration. The second registration returns
    // the same context, so 1.5 is dropped when the queue runs and just 2.5 reaches the new
    // function.
    uiAnimationEndBridge(context, 1.5);
    EXPECT_EQ(onEnd("(t) => { ends.push('new ' + t); }"), context);
    uiAnimationEndBridge(context, 2.5);
    EXPECT_EQ(ends(), "new 2.5");
}

TEST_F(UiAnimationEndBridgeTest, NullUsersAndClearedContextsCallNothing) {
    UiCallbackContext* context = onEnd("(t) => { ends.push(t); }");
    uiAnimationEndBridge(nullptr, 1);
    uiAnimationEndBridge(context, 2);
    // The end with 2 is already queued here and the one with 3 comes afterwards; neither may reach
    // the function.
    clearCallbackContext(1, 5, "onAnimationEnd:0", runtime);
    uiAnimationEndBridge(context, 3);
    EXPECT_EQ(ends(), "");
}

TEST_F(UiAnimationEndBridgeTest, ACallbackThatIsNoFunctionIsReportedAndStaysActive) {
    UiCallbackContext* context = onEnd("42");
    uiAnimationEndBridge(context, 1);
    // Run for its draining alone: the error is logged when the queued call is made.
    ends();
    EXPECT_FALSE(log.errors().empty());
    EXPECT_TRUE(context->isActive());
}

} // namespace

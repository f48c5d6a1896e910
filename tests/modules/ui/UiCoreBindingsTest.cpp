/*
 * Calls the ui module's element functions from script while a recording table stands in for the C
 * functions. Each C call is kept as text and returns the result the test has chosen, so a case can
 * check both how the arguments were converted and how the promise settled. Argument errors are
 * thrown at the call itself, whereas C calls are queued and seen only after the runtime has been
 * driven. The record is shared between fixtures and has to be emptied before use.
 */
#include "RecordingUiCalls.h"
#include "UiModuleFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Vorel::Testing::uiCallRecord;

class UiCoreBindingsTest : public Vorel::Testing::UiModuleFixture {
protected:
    UiCoreBindingsTest() { uiCallRecord() = {}; }

    std::vector<std::string>& calls() { return uiCallRecord().calls; }

    // Declared before the override that is built from it: members are constructed in this order
    // and destroyed in reverse, so the table outlasts its use.
    const Module::UserInterfaceInternal::UiNativeCalls recording =
        Vorel::Testing::recordingUiCalls();
    Module::UserInterfaceInternal::UiNativeCallsOverride calledInstead{recording};
};

struct UiCallCase {
    const char* script;
    // The C call it makes, with the C function returning 1 and then 0.
    const char* call;
    // The outcomes are written as "resolved:" with the value or "rejected:" with the message.
    // Functions expecting "resolved:undefined" in both columns do not tell the script about a
    // failed C call.
    const char* whenFound;
    const char* whenMissing;
};

// Every function in export order, each with the conversions of its arguments.
TEST_F(UiCoreBindingsTest, EachFunctionMakesOneConvertedCallAndSettlesByItsResultForm) {
    // Numbers follow script conversion: 'abc' gives 0, 3.9 gives 3, and -1 wraps to 4294967295 as
    // a window but stays -1 as an element. Flags go by truthiness, so the text 'false' gives 1 and
    // '' gives 0. A point lacking one coordinate becomes 0,0 as a whole, as {x: 5} shows. Mode
    // names must match exactly: 'Composite' and 'raw ' give the other mode. A name ends at its
    // first NUL.
    const UiCallCase cases[] = {
        {"ui.attachRoot('abc', 3.9)", "attachRoot(0,3)", "resolved:true", "resolved:false"},
        {"ui.attach(-1, 1, 2)", "attach(4294967295,1,2)", "resolved:true", "resolved:false"},
        {"ui.setElementId(1, 2, 'name\\0tail')", "setElementId(1,2,name)", "resolved:true",
         "rejected:Element not found for setElementId"},
        {"ui.getElementById(1, 'name')", "getElementById(1,name)", "resolved:42", "resolved:-1"},
        {"ui.detach(1, -1, '2')", "detach(1,-1,2)", "resolved:true", "resolved:false"},
        {"ui.setPosition(1, 2, {x: 3, y: 4})", "setPosition(1,2,3,4)", "resolved:undefined",
         "resolved:undefined"},
        {"ui.setOrigin(1, 2, {x: 5})", "setOrigin(1,2,0,0)", "resolved:undefined",
         "resolved:undefined"},
        {"ui.setScale(1, 2, 5)", "setScale(1,2,0,0)", "resolved:undefined", "resolved:undefined"},
        {"ui.setRotation(1, 2, undefined)", "setRotation(1,2,NaN)", "resolved:undefined",
         "resolved:undefined"},
        {"ui.setEnabled(1, 2, 'false')", "setEnabled(1,2,1)", "resolved:true", "resolved:false"},
        {"ui.destroyElement(1, 2)", "destroyElement(1,2)", "resolved:true", "resolved:false"},
        {"ui.setInheritAnimation(1, 2, 0)", "setInheritAnimation(1,2,0)", "resolved:true",
         "resolved:false"},
        {"ui.setOpacityMode(1, 2, 'composite')", "setOpacityMode(1,2,1)", "resolved:true",
         "resolved:false"},
        {"ui.setOpacityMode(1, 2, 'Composite')", "setOpacityMode(1,2,0)", "resolved:true",
         "resolved:false"},
        {"ui.setContentPositioning(1, 2, 'raw')", "setContentPositioning(1,2,0)", "resolved:true",
         "resolved:false"},
        {"ui.setContentPositioning(1, 2, 'raw ')", "setContentPositioning(1,2,1)", "resolved:true",
         "resolved:false"},
        {"ui.setClipToBounds(1, 2, {})", "setClipToBounds(1,2,1)", "resolved:true",
         "resolved:false"},
        {"ui.setClipToMask(1, 2, '')", "setClipToMask(1,2,0)", "resolved:true", "resolved:false"},
        {"ui.setClipMaskAlphaThreshold(1, 2, 0.25)", "setClipMaskAlphaThreshold(1,2,0.25)",
         "resolved:true", "resolved:false"},
    };
    for (const UiCallCase& callCase : cases) {
        for (const int cResult : {1, 0}) {
            // Emptying the record also resets the result, so the result must be set after this
            // line.
            uiCallRecord() = {};
            uiCallRecord().result = cResult;
            EXPECT_EQ(settle(callCase.script), cResult ? callCase.whenFound : callCase.whenMissing)
                << callCase.script;
            // Comparing with a list of one catches a repeated or missing call as well as a wrong
            // one.
            EXPECT_EQ(calls(), std::vector<std::string>{callCase.call}) << callCase.script;
        }
    }
}

struct ThrowCase {
    const char* script;
    const char* error;
};

TEST_F(UiCoreBindingsTest, ArgumentErrorsThrowAtOnceAndQueueNothing) {
    // Leaving an argument out is an error, but passing undefined is not: setRotation(1, 2) throws,
    // while setRotation(1, 2, undefined) makes its call with NaN.
    const ThrowCase cases[] = {
        {"ui.setRotation(1, 2)", "TypeError: Expected at least 3 arguments but received 2"},
        {"ui.attachRoot()", "TypeError: Expected at least 2 arguments but received 0"},
        // Arguments before the missing one are converted first.
        {"ui.setRotation(Symbol())", "TypeError: cannot convert symbol to number"},
        {"ui.setPosition(1, 2, undefined)", "TypeError: cannot read property 'x' of undefined"},
        {"ui.setElementId(1, 2, {toString() { throw new RangeError('no text'); }})",
         "RangeError: no text"},
    };
    for (const ThrowCase& throwCase : cases) {
        EXPECT_EQ(thrown(throwCase.script), throwCase.error) << throwCase.script;
    }
    // Running the queue shows that the failed calls left nothing behind that would reach C later.
    runUntilIdle();
    EXPECT_TRUE(calls().empty());
}

TEST_F(UiCoreBindingsTest, CallsMadeWithoutAwaitingRunInCallOrder) {
    eval("track('attach', ui.attach(1, 2, 3));"
         "track('rotate', ui.setRotation(1, 3, 90));"
         "track('position', ui.setPosition(1, 3, {x: 1, y: 2}));");
    runUntilIdle();
    EXPECT_EQ(calls(), (std::vector<std::string>{"attach(1,2,3)", "setRotation(1,3,90)",
                                                 "setPosition(1,3,1,2)"}));
    EXPECT_EQ(outcome("position"), "resolved:undefined");
}

TEST_F(UiCoreBindingsTest, CallsWhileTheRuntimeClosesAreRejected) {
    eval("track('queued', ui.attachRoot(1, 2));");
    // The first request is already waiting and gets cancelled; the second arrives after closing
    // and is rejected on entry, with its own message. Neither reaches the C function.
    runtime.closeProcessThreadTasks();
    eval("track('late', ui.attachRoot(1, 2));");
    runUntilIdle();
    EXPECT_EQ(outcome("queued"), "rejected:Presentation request cancelled: runtime is closing");
    EXPECT_EQ(outcome("late"), "rejected:Presentation request rejected: runtime is closing");
    EXPECT_TRUE(calls().empty());
}

} // namespace

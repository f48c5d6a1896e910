/*
 * Checks the `ui` functions that ask for bounds, sizes, text positions or font options, from the
 * script call to the native call and back. The fixture puts recording functions in place of the
 * native ones; a script call is evaluated, pending work is run, and the settled promise is
 * compared along with the calls left in the shared record. That record outlives a single call, so
 * it is cleared before each case. A native failure still resolves here, with zeros or false, while
 * an argument that cannot be read throws at once.
 */
#include "RecordingUiCalls.h"
#include "UiModuleFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Vorel::Testing::uiCallRecord;

class UiQueryBindingsTest : public Vorel::Testing::UiModuleFixture {
protected:
    UiQueryBindingsTest() { uiCallRecord() = {}; }

    std::vector<std::string>& calls() { return uiCallRecord().calls; }

    // The settled value as JSON.
    std::string settledJson(const std::string& code) {
        // A promise that has not settled once the runtime is idle leaves 'pending' here, so the
        // comparison fails instead of reading an older answer.
        eval("globalThis.answer = 'pending'; (" + code +
             ").then((v) => { answer = JSON.stringify(v); }, (e) => { answer = 'rejected'; })");
        runUntilIdle();
        return eval("answer");
    }

    // Declared ahead of the override, since members are initialised in this order and the override
    // is built from it.
    const Module::UserInterfaceInternal::UiNativeCalls recording =
        Vorel::Testing::recordingUiCalls();
    Module::UserInterfaceInternal::UiNativeCallsOverride calledInstead{recording};
};

struct QueryCase {
    const char* script;
    std::vector<std::string> calls;
    // With the C function succeeding, and failing (nothing written).
    const char* whenFound;
    const char* whenMissing;
};

constexpr const char* zeroBounds = R"({"min":{"x":0,"y":0},"max":{"x":0,"y":0},)"
                                   R"("centre":{"x":0,"y":0},"center":{"x":0,"y":0},)"
                                   R"("size":{"x":0,"y":0}})";

TEST_F(UiQueryBindingsTest, EachQueryResolvesWithItsRecordOrWithZeros) {
    // A caret index of -1 reaches the native side as 2^64 - 1. The number 5 given as a point has
    // no x or y, so it becomes (0,0). An absent font option leaves mipmaps at 1 and light hinting
    // at 0; a given one counts by truthiness, so 'yes' is 1 and null is 0.
    const QueryCase cases[] = {
        // The record's corners are swapped; its own centre and size are not read.
        {"ui.getRenderableBounds(1, 2)",
         {"getRenderableBounds(1,2)"},
         R"({"min":{"x":0,"y":0},"max":{"x":10,"y":10},"centre":{"x":5,"y":5},)"
         R"("center":{"x":5,"y":5},"size":{"x":10,"y":10}})",
         zeroBounds},
        {"ui.getElementFrame(1, 2)",
         {"getElementFrame(1,2)"},
         R"({"min":{"x":-5,"y":-5},"max":{"x":5,"y":5},"centre":{"x":0,"y":0},)"
         R"("center":{"x":0,"y":0},"size":{"x":10,"y":10}})",
         zeroBounds},
        // A NaN coordinate makes the point (0, 0).
        {"ui.getRenderableSize(1, 2)",
         {"getRenderableSize(1,2)"},
         R"({"x":0,"y":0})",
         R"({"x":0,"y":0})"},
        {"ui.measureText(1, 2)",
         {"measureText(1,2)"},
         R"({"size":{"x":4,"y":5},"lineAdvance":1.5,"lineCount":2})",
         R"({"size":{"x":0,"y":0},"lineAdvance":0,"lineCount":0})"},
        {"ui.getTextCaretPosition(1, 2, -1)",
         {"caretAt(18446744073709551615)", "getTextCaretPosition(1,2)"},
         R"({"x":7,"y":8})",
         R"({"x":0,"y":0})"},
        {"ui.hitTestText(1, 2, 5)", {"hitAt(0,0)", "hitTestText(1,2)"}, "12", "0"},
        {"ui.hitTestText(1, 2, {x: 3, y: 4})", {"hitAt(3,4)", "hitTestText(1,2)"}, "12", "0"},
        {"ui.setFontOptions(1, 'Sans', {})", {"setFontOptions(1,Sans,1,0)"}, "true", "false"},
        {"ui.setFontOptions(1, 'Sans', {mipmaps: 0, lightHinting: 'yes'})",
         {"setFontOptions(1,Sans,0,1)"},
         "true",
         "false"},
        {"ui.setFontOptions(1, 'Sans', {lightHinting: null})",
         {"setFontOptions(1,Sans,1,0)"},
         "true",
         "false"},
    };
    for (const QueryCase& queryCase : cases) {
        for (const int cResult : {1, 0}) {
            // The reset comes first because it would also wipe the result chosen for this pass.
            uiCallRecord() = {};
            uiCallRecord().result = cResult;
            EXPECT_EQ(settledJson(queryCase.script),
                      cResult ? queryCase.whenFound : queryCase.whenMissing)
                << queryCase.script;
            EXPECT_EQ(calls(), queryCase.calls) << queryCase.script;
        }
    }
}

TEST_F(UiQueryBindingsTest, UnreadableArgumentsThrowAtOnce) {
    EXPECT_EQ(thrown("ui.hitTestText(1, 2, null)"), "TypeError: cannot read property 'x' of null");
    EXPECT_EQ(thrown("ui.setFontOptions(1, 'Sans', undefined)"),
              "TypeError: cannot read property 'mipmaps' of undefined");
    EXPECT_EQ(thrown("ui.measureText(1)"),
              "TypeError: Expected at least 2 arguments but received 1");
    // Work queued in error would be recorded only now, so the emptiness check must follow this.
    runUntilIdle();
    EXPECT_TRUE(calls().empty());
}

} // namespace

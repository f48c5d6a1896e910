/*
 * Runs the ui module's layout functions against recorded C calls and checks which calls a settings
 * object leads to, in which order and with which numbers. One script call may make several C calls
 * or none. Settings are read and converted when the script calls the function, so malformed ones
 * throw there and queue nothing; the C calls follow later. The cases run once with the C functions
 * succeeding and once with them failing, since some functions pass a failure on and others do not.
 */
#include "RecordingUiCalls.h"
#include "UiModuleFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Vorel::Testing::uiCallRecord;

class UiLayoutBindingsTest : public Vorel::Testing::UiModuleFixture {
protected:
    UiLayoutBindingsTest() { uiCallRecord() = {}; }

    std::vector<std::string>& calls() { return uiCallRecord().calls; }

    const Module::UserInterfaceInternal::UiNativeCalls recording =
        Vorel::Testing::recordingUiCalls();
    Module::UserInterfaceInternal::UiNativeCallsOverride calledInstead{recording};
};

struct LayoutCase {
    const char* script;
    // The exact calls in order, the same for both results: a failing call must not keep the later
    // ones from being made. An empty list means that the script makes no call at all.
    std::vector<std::string> calls;
    // With every C call succeeding, and with every one failing.
    const char* whenFound;
    // setLayout, and setContentAlign with an {x, y} object, resolve to true even if their C calls
    // fail. The other functions that reach C resolve to false.
    const char* whenMissing;
};

// The order of the calls is the binding's own, not that of the keys: a script that names gap
// before wrap still sets wrap first. Falsy settings make no call, so wrap: false or gap: 0 leaves
// the element's present value alone and does not reset it.
TEST_F(UiLayoutBindingsTest, ReadsEachSettingAndMakesItsCallsInOrder) {
    // An unknown type such as 'Row' falls back to 0, while an unknown justifyContent or alignItems
    // makes no call. 'centre' and 'center' both give 1. A gap may be a number or an object, of
    // which y is used: {y: 6} gives 6. Padding must be an object, with t first, l last and missing
    // sides 0, so the plain number 8 gives four zeros. wrapLimit is cut to a whole number, 2.7 to
    // 2.
    const LayoutCase cases[] = {
        {"ui.setLayout(1, 2, {type: 'grid', gridColumns: 3, columnGap: 8})",
         {"setLayoutType(1,2,3)", "setLayoutGridColumns(1,2,3)", "setLayoutGridColumnGap(1,2,8)"},
         "resolved:true",
         "resolved:true"},
        {"ui.setLayout(1, 2, {wrap: false, gap: 0, gridFlowByRow: ''})",
         {},
         "resolved:true",
         "resolved:true"},
        {"ui.setLayout(1, 2, {type: 'Row', justifyContent: 'between', alignItems: 'middle'})",
         {"setLayoutType(1,2,0)"},
         "resolved:true",
         "resolved:true"},
        {"ui.setLayout(1, 2, {gap: {y: 6}, padding: 8})",
         {"setLayoutGap(1,2,6)", "setLayoutPadding(1,2,0,0,0,0)"},
         "resolved:true",
         "resolved:true"},
        {"ui.setLayout(1, 2, {gap: 4, wrap: 'yes', wrapLimit: 2.7, padding: {t: 1, l: 4}})",
         {"setLayoutWrap(1,2,1)", "setLayoutWrapLimit(1,2,2)", "setLayoutGap(1,2,4)",
          "setLayoutPadding(1,2,1,0,0,4)"},
         "resolved:true",
         "resolved:true"},
        {"ui.setLayout(1, 2, {gridJustifyItems: 'space-between', gridAlignItems: 'centre', "
         "justifyContent: 'center', alignItems: 'end', gridRows: 2, rowGap: 3, gridFlowByRow: 1})",
         {"setLayoutJustify(1,2,1)", "setLayoutAlign(1,2,2)", "setLayoutGridRows(1,2,2)",
          "setLayoutGridRowGap(1,2,3)", "setLayoutGridFlowByRow(1,2,1)",
          "setLayoutGridAlignItems(1,2,1)", "setLayoutGridJustifyItems(1,2,3)"},
         "resolved:true",
         "resolved:true"},
        {"ui.setLayout(1, 2, 'row')", {}, "resolved:true", "resolved:true"},
        {"ui.setMargin(1, 2, {t: 4})",
         {"setMargin(1,2,4,0,0,0)"},
         "resolved:true",
         "resolved:false"},
        {"ui.setContentAlign(1, 2, 'fill')",
         {"setContentFill(1,2,1)"},
         "resolved:true",
         "resolved:false"},
        {"ui.setContentAlign(1, 2, 'start')",
         {"setContentFill(1,2,0)"},
         "resolved:true",
         "resolved:false"},
        {"ui.setContentAlign(1, 2, {x: 'end'})",
         {"setContentAlignX(1,2,2)"},
         "resolved:true",
         "resolved:true"},
        {"ui.setContentAlign(1, 2, {x: 'left', y: 'centre'})",
         {"setContentAlignX(1,2,0)", "setContentAlignY(1,2,1)"},
         "resolved:true",
         "resolved:true"},
        {"ui.setLayoutSize(1, 2, {x: 'auto', y: 120})",
         {"setLayoutSize(1,2,0,120)", "setLayoutAuto(1,2,1,0)"},
         "resolved:true",
         "resolved:false"},
        {"ui.setLayoutSize(1, 2, {x: '50%', y: 'abc'})",
         {"setLayoutSize(1,2,50,0)", "setLayoutAuto(1,2,0,0)"},
         "resolved:true",
         "resolved:false"},
        // Size texts read decimal numbers only.
        {"ui.setLayoutSize(1, 2, {x: 'inf', y: '0x10'})",
         {"setLayoutSize(1,2,0,0)", "setLayoutAuto(1,2,0,0)"},
         "resolved:true",
         "resolved:false"},
        // ... and only those a float holds: no infinity reaches the C call.
        {"ui.setLayoutSize(1, 2, {x: '1e39', y: '-1e39'})",
         {"setLayoutSize(1,2,0,0)", "setLayoutAuto(1,2,0,0)"},
         "resolved:true",
         "resolved:false"},
        {"ui.setLayoutSize(1, 2, 80)",
         {"setLayoutSize(1,2,0,0)", "setLayoutAuto(1,2,0,0)"},
         "resolved:true",
         "resolved:false"},
        {"ui.setLayoutPosition(1, 2, {x: 5, y: NaN})",
         {"setLayoutAbsolutePosition(1,2,0,0)"},
         "resolved:true",
         "resolved:false"},
        {"ui.setLayoutAABB(1, 2, {min: {x: 10, y: 10}, max: {x: 0, y: 5}})",
         {"setLayoutAbsoluteAabb(1,2,[0,5 10,10])"},
         "resolved:true",
         "resolved:false"},
        {"ui.setLayoutOrder(1, 2, '-3')",
         {"setLayoutOrder(1,2,-3)"},
         "resolved:true",
         "resolved:false"},
        {"ui.setGrow(1, 2, 1.5)", {"setGrow(1,2,1.5)"}, "resolved:true", "resolved:false"},
        {"ui.applyLayoutBatch(1, [{id: 3, enabled: false}, {id: 4, size: {x: 100}}])",
         {"setEnabled(1,3,0)", "setLayoutSize(1,4,0,0)", "setLayoutAuto(1,4,0,0)"},
         "resolved:true",
         "resolved:false"},
        {"ui.applyLayoutBatch(1, [{id: 5, enabled: null, position: {x: 1, y: 2}}, {}])",
         {"setEnabled(1,5,0)", "setLayoutAbsolutePosition(1,5,1,2)"},
         "resolved:true",
         "resolved:false"},
        {"ui.applyLayoutBatch(1, [])", {}, "resolved:true", "resolved:true"},
        {"ui.applyLayoutBatch(1, {0: {id: 3, enabled: true}, length: 1})",
         {},
         "resolved:true",
         "resolved:true"},
    };
    // In the size cases above, 'auto' gives 0 in the first call and 1 in the second, which carries
    // the auto flags; '50%' gives 50, and text that is no number gives 0. A size or position needs
    // both coordinates: {x: 100} alone, or a NaN in y, turns the pair into 0,0. Box corners are
    // sorted, so min 10,10 with max 0,5 becomes 0,5 to 10,10.
    for (const LayoutCase& layoutCase : cases) {
        for (const int cResult : {1, 0}) {
            uiCallRecord() = {};
            uiCallRecord().result = cResult;
            EXPECT_EQ(settle(layoutCase.script),
                      cResult ? layoutCase.whenFound : layoutCase.whenMissing)
                << layoutCase.script;
            EXPECT_EQ(calls(), layoutCase.calls) << layoutCase.script;
        }
    }
}

TEST_F(UiLayoutBindingsTest, ABatchKeepsWalkingPastAMissingElement) {
    // A copy of the recording table in which only setEnabled differs, so the other calls are
    // recorded as before.
    Module::UserInterfaceInternal::UiNativeCalls missing99 = recording;
    missing99.setEnabled = [](uint32_t window, int32_t element, int enabled) {
        Vorel::Testing::recordUiCall("setEnabled", window, element, enabled);
        // Only element 99 fails; the shared result could merely make all the calls fail together.
        return element == 99 ? 0 : 1;
    };
    // Put on top of the fixture's override and gone at the end of this test, before the table it
    // was built from.
    const Module::UserInterfaceInternal::UiNativeCallsOverride missingInstead{missing99};
    // A batch item makes calls just for the keys it has. One failed call turns the result of the
    // whole batch to false, yet the items after it are still applied.
    EXPECT_EQ(settle("ui.applyLayoutBatch(1, [{id: 99, enabled: 1}, {id: 4, enabled: 1}])"),
              "resolved:false");
    EXPECT_EQ(calls(), (std::vector<std::string>{"setEnabled(1,99,1)", "setEnabled(1,4,1)"}));
}

struct LayoutThrowCase {
    const char* script;
    const char* error;
};

TEST_F(UiLayoutBindingsTest, MalformedSettingsThrowAtOnceAndQueueNothing) {
    // The first batch has a good item before the null, and still no call is made: the whole list
    // is read before anything is queued. A null size throws since its x is read, whereas enabled:
    // null in the cases above simply counts as false.
    const LayoutThrowCase cases[] = {
        {"ui.applyLayoutBatch(1, [{id: 1}, null])", "TypeError: cannot read property 'id' of null"},
        {"ui.applyLayoutBatch(1, [{id: 1, size: null}])",
         "TypeError: cannot read property 'x' of null"},
        {"ui.setLayoutAABB(1, 2, {min: {x: 1, y: 1}})",
         "InternalError: AABB: Expected {min,max}, {centre,size}, or {center,size}"},
        {"ui.setLayout(1, 2, {type: Symbol()})", "TypeError: cannot convert symbol to string"},
        {"ui.setMargin(1, 2)", "TypeError: Expected at least 3 arguments but received 2"},
        {"ui.applyLayoutBatch(1)", "TypeError: Expected at least 2 arguments but received 1"},
    };
    for (const LayoutThrowCase& layoutThrow : cases) {
        EXPECT_EQ(thrown(layoutThrow.script), layoutThrow.error) << layoutThrow.script;
    }
    // Calls queued before a throw would show up here, so the queue is run before the record is
    // checked.
    runUntilIdle();
    EXPECT_TRUE(calls().empty());
}

} // namespace

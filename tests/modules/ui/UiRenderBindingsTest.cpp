#include "RecordingUiCalls.h"
#include "UiModuleFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Vorel::Testing::uiCallRecord;

class UiRenderBindingsTest : public Vorel::Testing::UiModuleFixture {
protected:
    // The record is one shared object reached through a function, so calls and results left by an
    // earlier test have to go before this one starts.
    UiRenderBindingsTest() { uiCallRecord() = {}; }

    std::vector<std::string>& calls() { return uiCallRecord().calls; }

    // The settled value as JSON, or "rejected:" and the message.
    std::string settledJson(const std::string& code) {
        // The message of a rejection is kept because the cases tell failures apart by it.
        // 'pending' remains if nothing settles before the runtime is idle.
        eval("globalThis.answer = 'pending'; (" + code +
             ").then((v) => { answer = JSON.stringify(v); }, "
             "(e) => { answer = 'rejected:' + e.message; })");
        runUntilIdle();
        return eval("answer");
    }

    // Has to stay above the override, which is built from it; members are initialised in order of
    // declaration.
    const Module::UserInterfaceInternal::UiNativeCalls recording =
        Vorel::Testing::recordingUiCalls();
    Module::UserInterfaceInternal::UiNativeCallsOverride calledInstead{recording};
};

struct RenderCase {
    const char* script;
    // One list serves both passes: the arguments are converted before the native result is known,
    // so a failing call is recorded with the same text.
    std::vector<std::string> calls;
    // With the C function succeeding, and failing.
    const char* whenFound;
    // Some functions turn a native 0 into false and others reject, so this holds either JSON or
    // 'rejected:' followed by the message.
    const char* whenMissing;
};

// The prefix is the one settledJson adds; what follows has to equal the error message exactly.
constexpr const char* notText = "rejected:Element is not a text renderable";
constexpr const char* notCircle = "rejected:Element is not a circle renderable";
constexpr const char* notPanel = "rejected:Element is not a panel renderable";

// Numbers are adapted before the call. Frame 3.7 becomes 3, and a slice of {top: 4, right: -2,
// left: '3'} becomes 4, 0, 0, 3, since negative and absent sides count as 0. A shader vector needs
// a length of at least four: [1, 2, 3] gives four zeros, and of [5, 6, 7, 8, 9] the first four are
// used. In an array-like object with length 4, elements that are absent turn into NaN.
TEST_F(UiRenderBindingsTest, EachFunctionMakesItsConvertedCallAndSettlesByItsResultForm) {
    // Mode names are matched exactly and an unknown one falls back to 0 instead of throwing:
    // 'centre' is 1 but 'Center' is 0, 'word-wrap' and 'wordWrap' are 1 but 'wordwrap' is 0, and
    // 'end' is 2 while 'bottom' is 0. Boxes arrive as sorted corners: centre (5,5) with size
    // (10,4) has half sizes 5 and 2, giving [0,3 10,7].
    const RenderCase cases[] = {
        {"ui.setTexture(1, 2, 'images/a.png')",
         {"setTexture(1,2,images/a.png)"},
         "true",
         "rejected:UI.setTexture failed: text renderables manage font atlas textures internally, "
         "or the texture path is invalid"},
        {"ui.clearTexture(1, 2)", {"clearTexture(1,2)"}, "true", "false"},
        {"ui.setShader(1, 2, {vert: 'a.vert', frag: 'a.frag', blend: 'additive'})",
         {"setShaderPaths(1,2,a.vert,a.frag,2)"},
         "true",
         "rejected:Invalid shader definition"},
        {"ui.setShader(1, 2, {vert: 'a.vert', frag: 'a.frag', blend: 0, blendMode: 'opaque'})",
         {"setShaderPaths(1,2,a.vert,a.frag,1)"},
         "true",
         "rejected:Invalid shader definition"},
        {"ui.setShader(1, 2, {vert: 'a.vert', frag: 'a.frag'})",
         {"setShaderPaths(1,2,a.vert,a.frag,0)"},
         "true",
         "rejected:Invalid shader definition"},
        {"ui.setShader(1, 2, {vert: 'a.vert', frag: 'a.frag', blend: 7})",
         {"setShaderPaths(1,2,a.vert,a.frag,7)"},
         "true",
         "rejected:Invalid shader definition"},
        {"ui.clearShader(1, 2)", {"clearShader(1,2)"}, "true", "false"},
        {"ui.setShaderParams(1, {v0: [1, 2, 3, 4], v1: [5, 6, 7, 8, 9]})",
         {"setShaderParams(1,(1 2 3 4),(5 6 7 8))"},
         "true",
         "false"},
        {"ui.setShaderParams(1, {v0: [1, 2, 3]})",
         {"setShaderParams(1,(0 0 0 0),(0 0 0 0))"},
         "true",
         "false"},
        {"ui.setShaderParams(1, {v1: [0, 0, 0, 1]})",
         {"setShaderParams(1,(0 0 0 0),(0 0 0 1))"},
         "true",
         "false"},
        {"ui.setElementShaderParams(1, 2, {v0: {length: 4, 0: '0.5'}})",
         {"setElementShaderParams(1,2,(0.5 NaN NaN NaN),(0 0 0 0))"},
         "true",
         "rejected:Invalid element for setElementShaderParams"},
        {"ui.setSpriteFrame(1, 2, 3.7)",
         {"setSpriteFrame(1,2,3)"},
         "true",
         "rejected:Element is not a sprite renderable"},
        {"ui.setPanelSlice(1, 2, {top: 4, right: -2, left: '3'})",
         {"setPanelSlice(1,2,4,0,0,3)"},
         "true",
         notPanel},
        {"ui.setPanelSlice(1, 2, {})", {"setPanelSlice(1,2,0,0,0,0)"}, "true", notPanel},
        {"ui.setTextString(1, 2, 42)", {"setTextString(1,2,42)"}, "true", notText},
        {"ui.setTextSize(1, 2, '1024')", {"setTextSize(1,2,1024)"}, "true", notText},
        {"ui.setTextLetterSpacing(1, 2, 1.5)", {"setTextLetterSpacing(1,2,1.5)"}, "true", notText},
        {"ui.setTextLineSpacing(1, 2, 2)", {"setTextLineSpacing(1,2,2)"}, "true", notText},
        {"ui.setTextColour(1, 2, '#f00')", {"setTextColour(1,2,(1 0 0 1))"}, "true", notText},
        {"ui.setTextColor(1, 2, [0, 1, 0])", {"setTextColour(1,2,(0 1 0 1))"}, "true", notText},
        {"ui.addColourArea(1, 2, 0, 5, '#f00')",
         {"addTextColourArea(1,2,0,5,(1 0 0 1))"},
         "3",
         notText},
        {"ui.addColorArea(1, 2, 4294967294, 4294967295, '#00f')",
         {"addTextColourArea(1,2,4294967294,4294967295,(0 0 1 1))"},
         "3",
         notText},
        {"ui.deleteColorArea(1, 2, 1)", {"deleteTextColourArea(1,2,1)"}, "true", "false"},
        {"ui.setTextFont(1, 2, 'Sans')", {"setTextFont(1,2,Sans)"}, "true", "false"},
        {"ui.setTextJustify(1, 2, 'centre')", {"setTextJustify(1,2,1)"}, "true", notText},
        {"ui.setTextJustify(1, 2, 'Center')", {"setTextJustify(1,2,0)"}, "true", notText},
        {"ui.setTextJustify(1, 2, 'right')", {"setTextJustify(1,2,2)"}, "true", notText},
        {"ui.setTextVerticalAlign(1, 2, 'middle')",
         {"setTextVerticalAlign(1,2,0)"},
         "true",
         notText},
        {"ui.setTextVerticalAlign(1, 2, 'bottom')",
         {"setTextVerticalAlign(1,2,0)"},
         "true",
         notText},
        {"ui.setTextVerticalAlign(1, 2, 'end')", {"setTextVerticalAlign(1,2,2)"}, "true", notText},
        {"ui.setTextLayoutMode(1, 2, 'word-wrap')", {"setTextLayoutMode(1,2,1)"}, "true", notText},
        {"ui.setTextLayoutMode(1, 2, 'wordWrap')", {"setTextLayoutMode(1,2,1)"}, "true", notText},
        {"ui.setTextLayoutMode(1, 2, 'fully-justified')",
         {"setTextLayoutMode(1,2,2)"},
         "true",
         notText},
        {"ui.setTextLayoutMode(1, 2, 'wordwrap')", {"setTextLayoutMode(1,2,0)"}, "true", notText},
        {"ui.setTextMetricsBasis(1, 2, 'ink')", {"setTextMetricsBasis(1,2,1)"}, "true", notText},
        {"ui.setTextMetricsBasis(1, 2, 'metric')", {"setTextMetricsBasis(1,2,0)"}, "true", notText},
        {"ui.setTextAabb(1, 2, {centre: {x: 5, y: 5}, size: {x: 10, y: 4}})",
         {"setTextAabb(1,2,[0,3 10,7])"},
         "true",
         notText},
        {"ui.clearTextAabb(1, 2)", {"clearTextAabb(1,2)"}, "true", notText},
        {"ui.setCircleColour(1, 2, {r: 0, g: 0, b: 1})",
         {"setCircleColour(1,2,(0 0 1 1))"},
         "true",
         notCircle},
        {"ui.setCircleColor(1, 2, '#0f0')", {"setCircleColour(1,2,(0 1 0 1))"}, "true", notCircle},
        {"ui.setPanelColour(1, 2, '#fff')", {"setPanelColour(1,2,(1 1 1 1))"}, "true", notPanel},
        {"ui.setBoxColor(1, 2, '#000')",
         {"setBoxColour(1,2,(0 0 0 1))"},
         "true",
         "rejected:Element is not a box renderable"},
        {"ui.setCircleInset(1, 2, 3)", {"setCircleInset(1,2,3)"}, "true", notCircle},
        {"ui.setCircleStart(1, 2, 90)", {"setCircleStart(1,2,90)"}, "true", notCircle},
        {"ui.setCircleEnd(1, 2, 270)", {"setCircleEnd(1,2,270)"}, "true", notCircle},
        {"ui.setCircleResolution(1, 2, 1)", {"setCircleResolution(1,2,1)"}, "true", notCircle},
        {"ui.setCircleRect(1, 2, {min: {x: 8, y: 8}, max: {x: 0, y: 0}})",
         {"setCircleRect(1,2,[0,0 8,8])"},
         "true",
         notCircle},
        {"ui.getRenderable(1, 2)",
         {"registerElementRenderable(1,2)"},
         "5",
         "rejected:Async operation failed"},
    };
    for (const RenderCase& renderCase : cases) {
        // The native result 1 means success only. addColourArea then resolves with 3 and
        // getRenderable with 5, so the value a script gets is not simply this flag.
        for (const int cResult : {1, 0}) {
            // Clears the calls of the previous pass; the result is set afterwards because this
            // assignment replaces it as well.
            uiCallRecord() = {};
            uiCallRecord().result = cResult;
            EXPECT_EQ(settledJson(renderCase.script),
                      cResult ? renderCase.whenFound : renderCase.whenMissing)
                << renderCase.script;
            EXPECT_EQ(calls(), renderCase.calls) << renderCase.script;
        }
    }
}

// A window that is gone is the reason a call on its elements fails, whatever
// text the function gives for an element of another kind.
TEST_F(UiRenderBindingsTest, CallsOnTheElementsOfAWindowThatIsGoneSaySo) {
    // The record is not reset inside the loop, so both settings hold for each script. With the
    // window present, the same native 0 makes the box colour call reject with 'Element is not a
    // box renderable'; the window flag is what changes the message.
    uiCallRecord().result = 0;
    uiCallRecord().windowExists = false;
    for (const char* script :
         {"ui.setBoxColour(1, 2, '#fff')", "ui.setTextString(1, 2, 'a')",
          "ui.setCircleRect(1, 2, {min: {x: 0, y: 0}, max: {x: 1, y: 1}})",
          "ui.setTexture(1, 2, 'a.png')", "ui.addColourArea(1, 2, 0, 1, '#fff')",
          "ui.listColourAreas(1, 2)"}) {
        EXPECT_EQ(settledJson(script), "rejected:Invalid window") << script;
    }
}

// The list is fetched in two native calls, the first to learn how many areas there are and the
// second to fill a buffer of that size. Either can fail, and each failure has a message of its
// own.
TEST_F(UiRenderBindingsTest, ListingColourAreasAsksForTheCountThenCopiesThem) {
    EXPECT_EQ(settledJson("ui.listColourAreas(1, 2)"),
              R"([{"id":1,"start":0,"end":5,"colour":[1,0,0,1]},)"
              R"({"id":2,"start":6,"end":9,"colour":[0,0.5,1,1]}])");
    // The last number is the capacity passed: 0 when only the count is wanted, then the 2 that the
    // first call reported.
    EXPECT_EQ(calls(), (std::vector<std::string>{"listTextColourAreas(1,2,0)",
                                                 "listTextColourAreas(1,2,2)"}));
    // Now the counting call itself fails, which is reported as an element of the wrong kind.
    uiCallRecord().result = 0;
    EXPECT_EQ(settledJson("ui.listColorAreas(1, 2)"), notText);

    // Starts as a copy of the recording table, so only the listing function behaves differently.
    Module::UserInterfaceInternal::UiNativeCalls secondFails = recording;
    secondFails.listTextColourAreas = [](uint32_t, int32_t, TeskUiTextColourArea* out, size_t,
                                         size_t* outCount) {
        *outCount = 1;
        // The counting call passes no buffer and succeeds with one area; the copying call passes
        // one and fails, which reaches the second message.
        return out == nullptr ? 1 : 0;
    };
    // Made while the fixture's override is in place and destroyed before it, as it is local to the
    // test body.
    const Module::UserInterfaceInternal::UiNativeCallsOverride failingInstead{secondFails};
    EXPECT_EQ(settledJson("ui.listColourAreas(1, 2)"), "rejected:Failed to list text colour areas");
}

struct RenderThrowCase {
    const char* script;
    const char* error;
};

// These errors have to come out of the script call itself, not through the promise, because
// `thrown` catches only what is thrown synchronously.
TEST_F(UiRenderBindingsTest, RefusedArgumentsThrowAtOnceAndQueueNothing) {
    // Both indices must fit 32 unsigned bits: an end of 4294967295 is accepted in the table of
    // working calls, while 4294967296 is refused here. Equal indices, as in 2 and 2, would make an
    // empty area and are refused too.
    constexpr const char* areaRange =
        "RangeError: Colour area requires integer indices with 0 <= start < end";
    // The kind of error depends on where the refusal arises. Checks on values give a RangeError, a
    // C++ runtime error from the box reader appears as an InternalError, and a failed conversion
    // such as Symbol() to a number, or too few arguments, gives a TypeError.
    const RenderThrowCase cases[] = {
        {"ui.setShader(1, 2, null)", "RangeError: Invalid shader definition"},
        {"ui.setShader(1, 2, {vert: 'a.vert'})", "RangeError: Invalid shader definition"},
        {"ui.setShader(1, 2, {vert: '', frag: 'a.frag'})", "RangeError: Invalid shader definition"},
        {"ui.setBoxColour(1, 2, 42)", "RangeError: Invalid colour value"},
        {"ui.setTextColour(1, 2, [1, 0])", "RangeError: Invalid colour value"},
        {"ui.addColourArea(1, 2, 0, 5, 'nope')", "RangeError: Invalid colour value"},
        {"ui.addColourArea(1, 2, 2, 2, '#f00')", areaRange},
        {"ui.addColourArea(1, 2, -1, 2, '#f00')", areaRange},
        {"ui.addColourArea(1, 2, 1.5, 2, '#f00')", areaRange},
        {"ui.addColourArea(1, 2, 0, 4294967296, '#f00')", areaRange},
        {"ui.addColourArea(1, 2, 0, NaN, '#f00')", areaRange},
        // Sizes the text cannot hold are refused before anything is queued.
        {"ui.setTextSize(1, 2, 0)", "RangeError: Text size must be from 1 to 1024 pixels"},
        {"ui.setTextSize(1, 2, -12)", "RangeError: Text size must be from 1 to 1024 pixels"},
        {"ui.setTextSize(1, 2, 1025)", "RangeError: Text size must be from 1 to 1024 pixels"},
        {"ui.setTextSize(1, 2, 'big')", "RangeError: Text size must be from 1 to 1024 pixels"},
        {"ui.setCircleRect(1, 2, {size: {x: 1, y: 1}})",
         "InternalError: AABB: Expected {min,max}, {centre,size}, or {center,size}"},
        {"ui.setPanelSlice(1, 2, {top: Symbol()})", "TypeError: cannot convert symbol to number"},
        {"ui.setShaderParams(1)", "TypeError: Expected at least 2 arguments but received 1"},
        {"ui.getRenderable(1)", "TypeError: Expected at least 2 arguments but received 1"},
    };
    for (const RenderThrowCase& renderThrow : cases) {
        EXPECT_EQ(thrown(renderThrow.script), renderThrow.error) << renderThrow.script;
    }
    // Lets anything queued before a throw reach the recorder; without this the check below would
    // pass even if work had been left waiting.
    runUntilIdle();
    EXPECT_TRUE(calls().empty());
}

TEST_F(UiRenderBindingsTest, BritishAndAmericanNamesAreOneFunction) {
    // === compares function identity, so two separate functions that merely behave alike would
    // fail. The pairs are folded into one answer, so a failure does not say which pair differs.
    EXPECT_EQ(eval("[ui.setTextColour === ui.setTextColor, ui.addColourArea === ui.addColorArea, "
                   "ui.listColourAreas === ui.listColorAreas, "
                   "ui.deleteColourArea === ui.deleteColorArea, "
                   "ui.setCircleColour === ui.setCircleColor, "
                   "ui.setPanelColour === ui.setPanelColor, ui.setBoxColour === ui.setBoxColor]"
                   ".every(Boolean)"),
              "true");
}

} // namespace

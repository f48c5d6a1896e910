/*
 * Checks how a script's text input options are read into a state record, what the promise of
 * setTextInput settles with, and how edits reported by the compositor side come back to scripts.
 * The options are read by calling readScriptTextInput directly on an engine value, so that part
 * needs no window. The other parts go through the script objects C and Event. Edits are fed by
 * hand into the registered callback, and listeners hear them once deliverEvents() has run.
 */
#include "CompositorScriptFixture.h"
#include "compositor/CallbackTables.h"
#include "modules/compositor/ScriptTextInput.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

namespace {

class TextInputFunctionsTest : public TeskTest::CompositorScriptFixture {
protected:
    // The record the options give, as "field=value" words in record order.
    std::string stateOf(const std::string& options) {
        // The options pass through a global because the reader takes an engine value, not source
        // text. The named local keeps that value alive while the reader uses the handle from
        // get().
        eval("globalThis.read = (" + options + ");");
        const qjs::Value value = runtime.context().global().property("read");
        const Module::ScriptTextInput input = Module::readScriptTextInput(context(), value.get());
        const TeskTextInputState& s = input.state;
        std::ostringstream out;
        // An absent text prints as none and a present one in quotes, so an empty string ('')
        // cannot be mistaken for no text at all.
        out << "enabled=" << s.enabled << " newFocus=" << s.newFocus << " inputId=" << s.inputId
            << " hint=" << s.contentHint << " purpose=" << s.contentPurpose
            << " text=" << (input.surroundingText ? "'" + *input.surroundingText + "'" : "none")
            << " cursor=" << s.cursor << " anchor=" << s.anchor << " rect=" << s.hasCursorRectangle
            << ":" << s.cursorRectangle.x << "," << s.cursorRectangle.y << ","
            << s.cursorRectangle.width << "," << s.cursorRectangle.height
            << " element=" << s.useCursorElement << ":" << s.cursorElement
            << " cause=" << s.changeCause;
        return out.str();
    }
};

// The state for no options: enabled is on, the cause is 1 and the rest is zero or absent. Inputs
// that must count as "not given" are compared with this same string.
constexpr const char* defaults = "enabled=1 newFocus=0 inputId=0 hint=0 purpose=0 text=none "
                                 "cursor=0 anchor=0 rect=0:0,0,0,0 element=0:0 cause=1";

TEST_F(TextInputFunctionsTest, OptionsFillTheStateWithTheirDefaults) {
    // Undefined takes the default while null is converted, so enabled gives 1 for undefined and 0
    // for null. A missing anchor follows the cursor (cursor 4 gives anchor 4), but anchor: null
    // gives 0. Of the causes tried, 'input_method' gives 0, while 'other' and the number 1 give 1.
    // A rectangle with just x and y gets a zero size, and cursorElement 3 sets both flag and value
    // where 0 sets neither.
    const std::pair<const char*, std::string> cases[] = {
        {"{}", defaults},
        {"5", defaults},
        {"{enabled: undefined}", defaults},
        {"{enabled: null, newFocus: 1}",
         "enabled=0 newFocus=1 inputId=0 hint=0 purpose=0 text=none cursor=0 anchor=0 "
         "rect=0:0,0,0,0 element=0:0 cause=1"},
        {"{inputId: '7', contentHint: 0x3ff, contentPurpose: 13, surroundingText: 123, cursor: 4}",
         "enabled=1 newFocus=0 inputId=7 hint=1023 purpose=13 text='123' cursor=4 anchor=4 "
         "rect=0:0,0,0,0 element=0:0 cause=1"},
        {"{cursor: 4, anchor: 9, surroundingText: '', changeCause: 'input_method'}",
         "enabled=1 newFocus=0 inputId=0 hint=0 purpose=0 text='' cursor=4 anchor=9 "
         "rect=0:0,0,0,0 element=0:0 cause=0"},
        {"{cursor: 4, anchor: null, changeCause: 'other'}",
         "enabled=1 newFocus=0 inputId=0 hint=0 purpose=0 text=none cursor=4 anchor=0 "
         "rect=0:0,0,0,0 element=0:0 cause=1"},
        {"{cursorRectangle: {x: 10, y: 20}, cursorElement: 3, changeCause: 1}",
         "enabled=1 newFocus=0 inputId=0 hint=0 purpose=0 text=none cursor=0 anchor=0 "
         "rect=1:10,20,0,0 element=1:3 cause=1"},
        {"{cursorElement: 0, inputId: '', cursorRectangle: null}", defaults},
    };
    for (const auto& [options, state] : cases) {
        EXPECT_EQ(stateOf(options), state) << options;
    }
    // The number 5 reads as an object without options, but null has no properties to read, so the
    // call fails at enabled, the first field asked for.
    EXPECT_EQ(describe("C.setTextInput(1, null)"),
              "throws TypeError: cannot read property 'enabled' of null");
    // An error from a getter leaves the call unchanged, as a throw and not as a rejected promise.
    EXPECT_EQ(describe("C.setTextInput(1, {get cursor() { throw new Error('c'); }})"),
              "throws Error: c");
    EXPECT_EQ(describe("C.setTextInput(1)"),
              "throws TypeError: Expected at least 2 arguments but received 1");
}

TEST_F(TextInputFunctionsTest, AStateResolvesWithWhatTheWindowsBackendSaid) {
    EXPECT_EQ(settle("C.setTextInput(9, {})"), "rejected:Window does not exist");
    installCompositor();
    addWindow(3);
    // The window exists now, so the promise resolves, and false is the answer. An id without a
    // window rejects instead, with or without a compositor.
    EXPECT_EQ(settle("C.setTextInput(3, {surroundingText: 'abc', cursor: 1})"), "resolved:false");
    EXPECT_EQ(settle("C.setTextInput(9, {})"), "rejected:Window does not exist");
}

TEST_F(TextInputFunctionsTest, EditsReachScriptsAsTextInputMethodEvents) {
    eval("globalThis.heard = []; Event.on('textInputMethod', (e) => heard.push(e));");
    // The registration is copied out through a pointer, so the callback must already be registered
    // when this line runs.
    const TeskGlobal::TextInputRegistration registration =
        *TeskGlobal::textInputCallback().current();
    // The values are positional: text, preedit, cursorBegin, cursorEnd, beforeLength, afterLength
    // and, last, inputId, which comes second in the event. The largest 32-bit id must reach the
    // script as 4294967295, not as -1.
    const TeskTextInputEdit edits[] = {
        {"h\xc3\xa9", "", 0, 0, 0, 0, 7},
        {"", "wor", 1, 3, 2, 1, 0xFFFFFFFFu},
    };
    for (const TeskTextInputEdit& edit : edits) {
        registration.callback(registration.opaque, 3, &edit);
    }
    // A report without an edit must make no event: three reports go in and two entries are
    // expected below.
    registration.callback(registration.opaque, 3, nullptr);
    deliverEvents();
    EXPECT_EQ(eval("heard.map((e) => JSON.stringify(e)).join(' | ')"),
              "{\"id\":3,\"inputId\":7,\"text\":\"h\xc3\xa9\",\"preedit\":\"\",\"cursorBegin\":0,"
              "\"cursorEnd\":0,\"beforeLength\":0,\"afterLength\":0} | "
              "{\"id\":3,\"inputId\":4294967295,\"text\":\"\",\"preedit\":\"wor\","
              "\"cursorBegin\":1,\"cursorEnd\":3,\"beforeLength\":2,\"afterLength\":1}");
}

} // namespace

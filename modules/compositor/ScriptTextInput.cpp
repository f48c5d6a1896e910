/*
 * Converts a script's text-input options into the compositor's C record plus an owned copy of the
 * surrounding text. Each member is fetched through `Options`, then tested and converted according
 * to what absent means for it. Getters and conversions can run script code, so the order of the
 * reads is visible to the script and must be kept. An empty object gives an enabled state with
 * zero numbers, no text and change cause 1.
 */
#include "modules/compositor/ScriptTextInput.h"

#include "scripting/qjs/Convert.h"
#include "scripting/qjs/Value.h"

namespace Module {

namespace {

// Property access that reads a primitive options value as {}.
class Options {
public:
    Options(JSContext* ctx, JSValueConst options)
        : ctx(ctx)
        , options(qjs::Value::borrow(ctx, options)) {}

    qjs::Value member(const char* name) const {
        if (options.isNull() || options.isUndefined() || options.isObject()) {
            // Null and undefined throw the engine's own TypeError.
            return options.property(name);
        }
        return qjs::Value::undefined(ctx);
    }
    bool truthy(const qjs::Value& value) const {
        return qjs::Convert<bool>::fromJs(ctx, value.get());
    }
    int32_t number(const qjs::Value& value) const {
        return qjs::Convert<int32_t>::fromJs(ctx, value.get());
    }
    // 0 unless the member is truthy.
    int32_t numberIfTruthy(const char* name) const {
        // Fetched once and used for both the test and the conversion, so a getter runs a single
        // time.
        const qjs::Value value = member(name);
        return truthy(value) ? number(value) : 0;
    }

private:
    JSContext* ctx;
    qjs::Value options;
};

void readCursorRectangle(const Options& options, TeskTextInputState& state) {
    const qjs::Value rectangle = options.member("cursorRectangle");
    // A falsy rectangle leaves the four numbers at the zeros the record started with.
    state.hasCursorRectangle = options.truthy(rectangle);
    if (!state.hasCursorRectangle) {
        return;
    }
    JSContext* ctx = rectangle.context();
    // A truthy primitive such as true is accepted as a rectangle whose fields all read as
    // undefined.
    const Options fields(ctx, rectangle.get());
    state.cursorRectangle.x = fields.number(fields.member("x"));
    state.cursorRectangle.y = fields.number(fields.member("y"));
    state.cursorRectangle.width = fields.number(fields.member("width"));
    state.cursorRectangle.height = fields.number(fields.member("height"));
}

} // namespace

ScriptTextInput readScriptTextInput(JSContext* ctx, JSValueConst value) {
    const Options options(ctx, value);
    ScriptTextInput read;
    TeskTextInputState& state = read.state;
    const qjs::Value enabled = options.member("enabled");
    // Absent means enabled, but null is a given value and is falsy, so it disables.
    state.enabled = enabled.isUndefined() || options.truthy(enabled);
    state.newFocus = options.truthy(options.member("newFocus"));
    state.inputId = options.numberIfTruthy("inputId");
    state.contentHint = static_cast<uint32_t>(options.numberIfTruthy("contentHint"));
    state.contentPurpose = static_cast<uint32_t>(options.numberIfTruthy("contentPurpose"));
    const qjs::Value surrounding = options.member("surroundingText");
    // Tested for null and undefined, not for truth, so an empty string is kept as a text and
    // differs from none.
    if (!surrounding.isNull() && !surrounding.isUndefined()) {
        read.surroundingText = surrounding.toString();
    }
    state.cursor = options.numberIfTruthy("cursor");
    const qjs::Value anchor = options.member("anchor");
    // Without an anchor the selection is empty: cursor 5 gives anchor 5. An explicit 0 is kept,
    // which a truth test would lose.
    state.anchor = anchor.isUndefined() ? state.cursor : options.number(anchor);
    const qjs::Value changeCause = options.member("changeCause");
    // Only "input_method" gives 0; absent and any other text give 1. The truth test comes first,
    // so an absent cause is never converted to text.
    state.changeCause =
        options.truthy(changeCause) && changeCause.toString() == "input_method" ? 0 : 1;
    const qjs::Value cursorElement = options.member("cursorElement");
    state.useCursorElement = options.truthy(cursorElement);
    // An element of 0 is falsy and so counts as no element.
    state.cursorElement = state.useCursorElement ? options.number(cursorElement) : 0;
    readCursorRectangle(options, state);
    return read;
}

} // namespace Module

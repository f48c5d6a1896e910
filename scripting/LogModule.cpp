/*
 * Turns script values into log text and gives scripts four functions that write it to the process
 * log. A call wraps the engine's arguments without copying them, joins their texts in logMessage
 * and passes the finished row to the C function of its level. Each text comes from
 * jsValueToString, which chooses by the value's type; only objects go through JSON. When
 * stringifying fails there, for example on a cycle or a throwing toJSON, the pending exception is
 * dropped and a placeholder is logged instead.
 */
#include "scripting/LogModule.h"

#include "app/tesk_log.h"
#include "scripting/Scripting.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>

namespace Module {

namespace {

using LogFunction = void (*)(const char*);

constexpr const char* noText = "[Object]";

// NaN and the infinities are spelled as scripts spell them, because "%f" would print the C
// library's own forms.
std::string numberText(double number) {
    if (std::isnan(number)) {
        return "NaN";
    }
    if (std::isinf(number)) {
        return number > 0 ? "Infinity" : "-Infinity";
    }
    // This call only measures: 1.5 gives 8, the length of "1.500000" without the terminator.
    const int length = std::snprintf(nullptr, 0, "%f", number);
    std::string text(static_cast<std::size_t>(length), '\0');
    // The size includes the terminator, which falls on the string's own closing null; with size()
    // alone the last digit would be cut off.
    std::snprintf(text.data(), text.size() + 1, "%f", number);
    return text;
}

// Turns a failed stringification into the placeholder; the script never sees it.
std::string discardFailure(JSContext* ctx) {
    qjs::discardPendingException(ctx);
    return noText;
}

std::string copyText(JSContext* ctx, JSValueConst json) {
    std::size_t length = 0;
    const char* text = JS_ToCStringLen(ctx, &length, json);
    if (!text) {
        return discardFailure(ctx);
    }
    std::string copy;
    // A failed allocation must not leave before JS_FreeCString, or the engine's string would leak.
    try {
        copy.assign(text, length);
    } catch (const std::bad_alloc&) {
        copy = noText;
    }
    JS_FreeCString(ctx, text);
    return copy;
}

// A JSON replacer is called with (key, value). The result is owned by the caller while argv is
// only lent, hence the duplicate.
JSValue keepValue(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
    return JS_DupValue(ctx, argv[1]);
}

std::string jsonText(JSContext* ctx, JSValueConst object) {
    // The engine's stringification recurses without checking its stack; an
    // identity replacer is a call per value, and calls do check it, so deep
    // nesting fails with an exception instead of overflowing the stack. The
    // text is the same as without a replacer.
    const qjs::Value replacer = qjs::Value::checked(ctx, JS_NewCFunction(ctx, keepValue, "", 2));
    const qjs::Value indent(ctx, JS_NewInt32(ctx, 2));
    // Not wrapped in checked: a failure here has to become the placeholder, not a native
    // exception.
    const qjs::Value json(ctx, JS_JSONStringify(ctx, object, replacer.get(), indent.get()));
    if (JS_IsException(json.get())) {
        return discardFailure(ctx);
    }
    // Functions, and objects whose toJSON gives undefined, have no JSON text.
    return json.isString() ? copyText(ctx, json.get()) : noText;
}

void addLogExport(qjs::Module& module, JSContext* ctx, const char* name, LogFunction log) {
    module.add(name,
               qjs::newRawFunction(ctx, name, 0,
                                   [log](JSContext* c, JSValueConst, int argc, JSValueConst* argv) {
                                       std::vector<qjs::Value> arguments;
                                       arguments.reserve(static_cast<std::size_t>(argc));
                                       for (int index = 0; index < argc; ++index) {
                                           arguments.push_back(qjs::Value::borrow(c, argv[index]));
                                       }
                                       log(logMessage(arguments).c_str());
                                       return JS_NULL;
                                   }));
}

} // namespace

std::string jsValueToString(const qjs::Value& value) {
    JSContext* ctx = value.context();
    const JSValueConst raw = value.get();
    if (JS_IsUndefined(raw)) {
        return "undefined";
    }
    if (JS_IsNull(raw)) {
        return "null";
    }
    if (JS_IsBool(raw)) {
        return JS_VALUE_GET_BOOL(raw) ? "true" : "false";
    }
    if (JS_IsNumber(raw)) {
        double number = 0.0;
        // The result needs no check, since converting a value that is already a number runs no
        // script code.
        JS_ToFloat64(ctx, &number, raw);
        return numberText(number);
    }
    if (JS_IsString(raw)) {
        return value.toString();
    }
    if (JS_IsObject(raw)) {
        return jsonText(ctx, raw);
    }
    // Symbols and the big number types.
    return noText;
}

// No arguments give an empty row, and an empty string still gets its separator: ("a", "", "b")
// becomes "a", two spaces, "b".
std::string logMessage(const std::vector<qjs::Value>& arguments) {
    std::string message;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        if (index > 0) {
            message += ' ';
        }
        message += jsValueToString(arguments[index]);
    }
    return message;
}

void Log(Vorel::Scripting& runtime) {
    JSContext* ctx = runtime.contextHandle();
    qjs::Module& module = runtime.context().addModule("Vorel/Log");
    addLogExport(module, ctx, "debug", &tesk_log_debug);
    addLogExport(module, ctx, "info", &tesk_log_info);
    addLogExport(module, ctx, "warn", &tesk_log_warn);
    addLogExport(module, ctx, "error", &tesk_log_error);
}

} // namespace Module

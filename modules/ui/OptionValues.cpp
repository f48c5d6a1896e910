/*
 * Reads single option values through the script engine, turning failed number and text conversions
 * into qjs::exception while the engine's own exception stays pending.
 */
#include "modules/ui/OptionValues.h"

#include "scripting/qjs/Context.h"

namespace Module::UserInterfaceInternal {

qjs::Value optionProperty(JSContext* ctx, JSValueConst object, const char* name) {
    return qjs::namedProperty(ctx, object, name);
}

double optionNumber(JSContext* ctx, const qjs::Value& value) {
    double number = 0.0;
    if (JS_ToFloat64(ctx, &number, value.get()) < 0) {
        throw qjs::exception(ctx);
    }
    return number;
}

std::string optionText(JSContext* ctx, const qjs::Value& value) {
    size_t length = 0;
    const char* text = JS_ToCStringLen(ctx, &length, value.get());
    if (text == nullptr) {
        throw qjs::exception(ctx);
    }
    // Copied by length, so text with embedded zero characters stays whole, and copied before
    // JS_FreeCString, which ends the life of `text`.
    std::string copy(text, length);
    JS_FreeCString(ctx, text);
    return copy;
}

std::optional<qjs::Value> truthyProperty(JSContext* ctx, JSValueConst object, const char* name) {
    qjs::Value value = optionProperty(ctx, object, name);
    if (JS_ToBool(ctx, value.get()) <= 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<qjs::Value> truthyObjectProperty(JSContext* ctx, JSValueConst object,
                                               const char* name) {
    // Tested before the read, so undefined and null give no value here instead of throwing.
    if (!JS_IsObject(object)) {
        return std::nullopt;
    }
    return truthyProperty(ctx, object, name);
}

} // namespace Module::UserInterfaceInternal

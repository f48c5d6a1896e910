/*
 * Wraps the engine's property reads, type tests and conversions, so that a failure reported by
 * return code becomes a C++ exception and callers need no checks of their own.
 */
#include "modules/ui/DescriptionValues.h"

#include "app/FloatNarrowing.h"
#include "modules/ui/OptionValues.h"

#include <stdexcept>

namespace Module::UserInterfaceInternal {

qjs::Value property(JSContext* ctx, JSValueConst object, const char* name) {
    return optionProperty(ctx, object, name);
}

qjs::Value elementOf(JSContext* ctx, JSValueConst array, uint32_t index) {
    return qjs::Value::checked(ctx, JS_GetPropertyUint32(ctx, array, index));
}

bool isArray(JSContext* ctx, const qjs::Value& value) {
    const int array = JS_IsArray(ctx, value.get());
    // JS_IsArray has three outcomes; the negative one is a pending exception, as for a revoked
    // proxy, and must not pass as "yes".
    if (array < 0) {
        throw qjs::exception(ctx);
    }
    return array != 0;
}

bool isTruthy(JSContext* ctx, const qjs::Value& value) {
    return JS_ToBool(ctx, value.get()) > 0;
}

float toFloat(JSContext* ctx, const qjs::Value& value) {
    return narrowToFloat(optionNumber(ctx, value));
}

int32_t toInt32(JSContext* ctx, const qjs::Value& value) {
    int32_t number = 0;
    // Fractions are cut off and NaN becomes 0, so 3.9 gives 3.
    if (JS_ToInt32(ctx, &number, value.get()) < 0) {
        throw qjs::exception(ctx);
    }
    return number;
}

std::string toText(JSContext* ctx, const qjs::Value& value) {
    return optionText(ctx, value);
}

uint32_t boundedLength(JSContext* ctx, JSValueConst list, uint32_t most, const char* tooLong) {
    uint32_t length = 0;
    if (JS_ToUint32(ctx, &length, property(ctx, list, "length").get()) < 0) {
        throw qjs::exception(ctx);
    }
    // A length equal to "most" is still accepted. A missing length reads as 0, and -1 wraps to
    // 4294967295.
    if (length > most) {
        throw std::out_of_range(tooLong);
    }
    return length;
}

} // namespace Module::UserInterfaceInternal

/*
 * Converts values by the engine's own rules, where a conversion to a number may run script code
 * such as valueOf and a failure there becomes `exception`. The uint32_t and float forms go through
 * int32_t and double, so they follow the same path. In the other direction, a double is stored as
 * an integer only where a script cannot tell the difference.
 */
#include "scripting/qjs/Convert.h"

#include "app/FloatNarrowing.h"

#include <cmath>

namespace qjs {

bool Convert<bool>::fromJs(JSContext* ctx, JSValueConst value) {
    // JS_ToBool gives -1 for the engine's exception marker, which reads as false here.
    return JS_ToBool(ctx, value) > 0;
}

JSValue Convert<bool>::toJs(JSContext* ctx, bool value) {
    return JS_NewBool(ctx, value);
}

int32_t Convert<int32_t>::fromJs(JSContext* ctx, JSValueConst value) {
    int32_t result = 0;
    if (JS_ToInt32(ctx, &result, value) < 0) {
        throw exception(ctx);
    }
    return result;
}

JSValue Convert<int32_t>::toJs(JSContext* ctx, int32_t value) {
    return JS_NewInt32(ctx, value);
}

uint32_t Convert<uint32_t>::fromJs(JSContext* ctx, JSValueConst value) {
    // ToInt32 and ToUint32 agree modulo 2^32, so one conversion serves both: 4294967295 arrives as
    // -1, and the cast turns it back into 4294967295.
    return static_cast<uint32_t>(Convert<int32_t>::fromJs(ctx, value));
}

JSValue Convert<uint32_t>::toJs(JSContext* ctx, uint32_t value) {
    return JS_NewUint32(ctx, value);
}

double Convert<double>::fromJs(JSContext* ctx, JSValueConst value) {
    double result = 0.0;
    if (JS_ToFloat64(ctx, &result, value) < 0) {
        throw exception(ctx);
    }
    return result;
}

// Exactly-integral doubles take the engine's small-integer form; negative
// zero, fractions, NaN, infinities and large values stay doubles. The range
// test comes first: the engine's own JS_NewFloat64 casts any double to int32.
JSValue Convert<double>::toJs(JSContext* ctx, double value) {
    // 5.0 becomes the integer 5, while 5.5 fails the trunc test and 2147483648.0 the range test,
    // as NaN does too. Since -0.0 == 0.0, only the sign bit tells negative zero apart, and a
    // script can see it through 1/x.
    const bool smallInteger = value >= INT32_MIN && value <= INT32_MAX &&
                              std::trunc(value) == value && !(value == 0.0 && std::signbit(value));
    return smallInteger ? JS_NewInt32(ctx, static_cast<int32_t>(value))
                        : __JS_NewFloat64(ctx, value);
}

float Convert<float>::fromJs(JSContext* ctx, JSValueConst value) {
    return narrowToFloat(Convert<double>::fromJs(ctx, value));
}

JSValue Convert<float>::toJs(JSContext* ctx, float value) {
    return Convert<double>::toJs(ctx, value);
}

std::string Convert<std::string>::fromJs(JSContext* ctx, JSValueConst value) {
    return Value::borrow(ctx, value).toString();
}

JSValue Convert<std::string>::toJs(JSContext* ctx, const std::string& value) {
    return JS_NewStringLen(ctx, value.data(), value.size());
}

} // namespace qjs

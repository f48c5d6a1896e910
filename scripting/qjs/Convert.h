#pragma once

#include "scripting/qjs/Value.h"

#include <cstdint>
#include <string>

namespace qjs {

// Conversions between native and script values. `fromJs` follows the
// engine's own conversions (ToInt32, ToNumber, ToBoolean, ToString) and lets
// a throwing conversion through as `exception`; `toJs` returns a new
// reference or the engine's exception marker.
template <typename T>
struct Convert;

template <>
struct Convert<bool> {
    static bool fromJs(JSContext* ctx, JSValueConst value);
    static JSValue toJs(JSContext* ctx, bool value);
};

template <>
struct Convert<int32_t> {
    static int32_t fromJs(JSContext* ctx, JSValueConst value);
    static JSValue toJs(JSContext* ctx, int32_t value);
};

template <>
struct Convert<uint32_t> {
    static uint32_t fromJs(JSContext* ctx, JSValueConst value);
    static JSValue toJs(JSContext* ctx, uint32_t value);
};

template <>
struct Convert<double> {
    static double fromJs(JSContext* ctx, JSValueConst value);
    static JSValue toJs(JSContext* ctx, double value);
};

template <>
struct Convert<float> {
    static float fromJs(JSContext* ctx, JSValueConst value);
    static JSValue toJs(JSContext* ctx, float value);
};

template <>
struct Convert<std::string> {
    static std::string fromJs(JSContext* ctx, JSValueConst value);
    static JSValue toJs(JSContext* ctx, const std::string& value);
};

template <>
struct Convert<Value> {
    static Value fromJs(JSContext* ctx, JSValueConst value) { return Value::borrow(ctx, value); }
    static JSValue toJs(JSContext*, const Value& value) { return value.dup(); }
};

} // namespace qjs

/*
 * Keeps the reference count of a script value in step with the life of its C++ owner. Copies take
 * a reference, moves and `release` hand one over, and the destructor gives back what is left.
 * Results of property reads, calls and string creation pass through `checked`, so an engine
 * failure leaves as a C++ exception.
 */
#include "scripting/qjs/Value.h"

#include <utility>

namespace qjs {

Value::Value(const Value& other)
    : ctx(other.ctx)
    , value(other.ctx ? JS_DupValue(other.ctx, other.value) : other.value) {}

// The source keeps its context but holds undefined, which has no reference count, so its
// destructor frees nothing.
Value::Value(Value&& other) noexcept
    : ctx(other.ctx)
    , value(std::exchange(other.value, JS_UNDEFINED)) {}

Value& Value::operator=(Value other) noexcept {
    std::swap(ctx, other.ctx);
    std::swap(value, other.value);
    return *this;
}

Value::~Value() {
    if (ctx) {
        JS_FreeValue(ctx, value);
    }
}

Value Value::borrow(JSContext* ctx, JSValueConst value) {
    return {ctx, JS_DupValue(ctx, value)};
}

Value Value::checked(JSContext* ctx, JSValue value) {
    if (JS_IsException(value)) {
        throw exception(ctx);
    }
    return {ctx, value};
}

JSValue Value::release() {
    return std::exchange(value, JS_UNDEFINED);
}

// Tags are compared first, so an integer 1 and a float64 1.0 differ.
bool Value::sameAs(const Value& other) const {
    if (JS_VALUE_GET_TAG(value) != JS_VALUE_GET_TAG(other.value)) {
        return false;
    }
    if (JS_VALUE_HAS_REF_COUNT(value)) {
        return JS_VALUE_GET_PTR(value) == JS_VALUE_GET_PTR(other.value);
    }
    if (JS_VALUE_GET_TAG(value) == JS_TAG_FLOAT64) {
        return JS_VALUE_GET_FLOAT64(value) == JS_VALUE_GET_FLOAT64(other.value);
    }
    return JS_VALUE_GET_INT(value) == JS_VALUE_GET_INT(other.value);
}

Value Value::property(const char* name) const {
    return checked(ctx, JS_GetPropertyStr(ctx, value, name));
}

void Value::setProperty(const char* name, Value propertyValue) const {
    // The engine consumes the passed reference even when the call fails, hence `release`.
    if (JS_SetPropertyStr(ctx, value, name, propertyValue.release()) < 0) {
        throw exception(ctx);
    }
}

Value Value::callWith(int argc, JSValueConst* argv) const {
    return checked(ctx, JS_Call(ctx, value, JS_UNDEFINED, argc, argv));
}

std::string Value::toString() const {
    size_t length = 0;
    const char* text = JS_ToCStringLen(ctx, &length, value);
    if (!text) {
        throw exception(ctx);
    }
    // The explicit length keeps embedded zero bytes.
    std::string result(text, length);
    JS_FreeCString(ctx, text);
    return result;
}

Value newString(JSContext* ctx, std::string_view text) {
    return Value::checked(ctx, JS_NewStringLen(ctx, text.data(), text.size()));
}

} // namespace qjs

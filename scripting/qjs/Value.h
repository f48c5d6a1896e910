#pragma once

#include "scripting/qjs/Exception.h"

#include <quickjs.h>

#include <string>
#include <string_view>

namespace qjs {

// An owned reference to a script value; copies take their own reference.
// Touch only on the thread that owns the context.
class Value {
public:
    Value() = default;
    // Takes over the reference held by `value`.
    Value(JSContext* ctx, JSValue value)
        : ctx(ctx)
        , value(value) {}
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(Value other) noexcept;
    ~Value();

    static Value undefined(JSContext* ctx) { return {ctx, JS_UNDEFINED}; }
    static Value null(JSContext* ctx) { return {ctx, JS_NULL}; }
    // A new reference to a value the caller does not own.
    static Value borrow(JSContext* ctx, JSValueConst value);
    // Takes over `value`; throws `exception` when it is the engine's exception marker.
    static Value checked(JSContext* ctx, JSValue value);

    JSContext* context() const { return ctx; }
    JSValueConst get() const { return value; }
    // A new reference for the engine to own.
    JSValue dup() const { return JS_DupValue(ctx, value); }
    // Gives up ownership of the held reference.
    JSValue release();

    bool isUndefined() const { return JS_IsUndefined(value); }
    bool isNull() const { return JS_IsNull(value); }
    bool isObject() const { return JS_IsObject(value); }
    bool isString() const { return JS_IsString(value); }
    bool isFunction() const { return ctx && JS_IsFunction(ctx, value); }
    bool isError() const { return ctx && JS_IsError(ctx, value); }
    // The same object (or the same primitive) as `other`.
    bool sameAs(const Value& other) const;

    // Property access; failures throw `exception` with the script exception pending.
    Value property(const char* name) const;
    void setProperty(const char* name, Value propertyValue) const;

    // Calls the value as a function with `this` undefined.
    template <typename... Args>
    Value call(const Args&... args) const {
        JSValueConst argv[] = {args.get()..., JS_UNDEFINED};
        return callWith(static_cast<int>(sizeof...(Args)), argv);
    }
    Value callWith(int argc, JSValueConst* argv) const;

    // ToString into UTF-8; throws `exception` when the conversion throws.
    std::string toString() const;

private:
    JSContext* ctx = nullptr;
    JSValue value = JS_UNDEFINED;
};

// A new script string holding every byte of `text`.
Value newString(JSContext* ctx, std::string_view text);

} // namespace qjs

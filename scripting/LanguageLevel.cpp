#include "scripting/LanguageLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace Vorel {

namespace {

constexpr double maxSafeInteger = 9007199254740991.0;

// A method body. `valueOf` is the realm's original Object.prototype.valueOf,
// whose call on a value is exactly the abstract ToObject; it is held as the
// function's data so that later changes to the globals cannot reach it.
using Method = JSValue (*)(JSContext* ctx, JSValueConst thisValue, JSValueConst* argv,
                           JSValueConst valueOf);

// The engine pads `argv` with undefined up to the function's length.
template <Method method>
JSValue callMethod(JSContext* ctx, JSValueConst thisValue, int, JSValueConst* argv, int,
                   JSValue* data) {
    try {
        return method(ctx, thisValue, argv, data[0]);
    } catch (const qjs::exception&) {
        return JS_EXCEPTION;
    }
}

// As callMethod, for methods that read an optional second argument, which the
// engine does not pad when the function's length is 1.
template <Method method>
JSValue callWithTwoArguments(JSContext* ctx, JSValueConst thisValue, int argc, JSValueConst* argv,
                             int magic, JSValue* data) {
    JSValueConst padded[2] = {argv[0], argc > 1 ? argv[1] : JS_UNDEFINED};
    return callMethod<method>(ctx, thisValue, argc, padded, magic, data);
}

// Runs `use` with ToPropertyKey(value) as an engine atom; `use` must not throw.
template <typename Use>
auto withPropertyKey(JSContext* ctx, JSValueConst value, Use&& use) {
    const JSAtom key = JS_ValueToAtom(ctx, value);
    if (key == JS_ATOM_NULL) {
        throw qjs::exception(ctx);
    }
    auto result = use(key);
    JS_FreeAtom(ctx, key);
    return result;
}

qjs::Value toObject(JSContext* ctx, JSValueConst value, JSValueConst valueOf) {
    return qjs::Value::checked(ctx, JS_Call(ctx, valueOf, value, 0, nullptr));
}

double toIntegerOrInfinity(JSContext* ctx, JSValueConst value) {
    double number = 0;
    if (JS_ToFloat64(ctx, &number, value) < 0) {
        throw qjs::exception(ctx);
    }
    return std::isnan(number) ? 0 : std::trunc(number);
}

int64_t lengthOfArrayLike(const qjs::Value& object) {
    const double length = toIntegerOrInfinity(object.context(), object.property("length").get());
    return static_cast<int64_t>(std::clamp(length, 0.0, maxSafeInteger));
}

// The position `index` names, counted from the end when negative; none when
// it lies outside [0, length).
std::optional<int64_t> relativePosition(JSContext* ctx, JSValueConst index, int64_t length) {
    const double relative = toIntegerOrInfinity(ctx, index);
    const double position = relative >= 0 ? relative : static_cast<double>(length) + relative;
    if (position < 0 || position >= static_cast<double>(length)) {
        return std::nullopt;
    }
    return static_cast<int64_t>(position);
}

JSValue elementAt(JSContext* ctx, JSValueConst object, std::optional<int64_t> position) {
    if (!position) {
        return JS_UNDEFINED;
    }
    const qjs::Value index(ctx, JS_NewInt64(ctx, *position));
    return withPropertyKey(ctx, index.get(),
                           [&](JSAtom key) { return JS_GetProperty(ctx, object, key); });
}

JSValue arrayAt(JSContext* ctx, JSValueConst thisValue, JSValueConst* argv, JSValueConst valueOf) {
    const qjs::Value object = toObject(ctx, thisValue, valueOf);
    const int64_t length = lengthOfArrayLike(object);
    return elementAt(ctx, object.get(), relativePosition(ctx, argv[0], length));
}

JSValue stringAt(JSContext* ctx, JSValueConst thisValue, JSValueConst* argv, JSValueConst) {
    if (JS_IsNull(thisValue) || JS_IsUndefined(thisValue)) {
        // The engine's own wording for string methods.
        JS_ThrowTypeError(ctx, "null or undefined are forbidden");
        return JS_EXCEPTION;
    }
    // Length and indexes of a primitive string are its own: no script code runs for them.
    const qjs::Value text = qjs::Value::checked(ctx, JS_ToString(ctx, thisValue));
    const int64_t length = lengthOfArrayLike(text);
    return elementAt(ctx, text.get(), relativePosition(ctx, argv[0], length));
}

// The last element (or its index) of the `length` elements of `object`, from
// the end, for which `argv[0]` called with (element, index, object) and
// `argv[1]` as this is truthy; undefined (or -1) when there is none.
JSValue findFromEnd(JSContext* ctx, const qjs::Value& object, int64_t length, JSValueConst* argv,
                    bool wantIndex) {
    if (!JS_IsFunction(ctx, argv[0])) {
        // The engine's own wording for a callback that is not callable.
        JS_ThrowTypeError(ctx, "not a function");
        return JS_EXCEPTION;
    }
    for (int64_t position = length - 1; position >= 0; --position) {
        const qjs::Value index(ctx, JS_NewInt64(ctx, position));
        qjs::Value element = qjs::Value::checked(ctx, elementAt(ctx, object.get(), position));
        JSValueConst arguments[] = {element.get(), index.get(), object.get()};
        const qjs::Value found =
            qjs::Value::checked(ctx, JS_Call(ctx, argv[0], argv[1], 3, arguments));
        const int truthy = JS_ToBool(ctx, found.get());
        if (truthy < 0) {
            throw qjs::exception(ctx);
        }
        if (truthy) {
            return wantIndex ? JS_NewInt64(ctx, position) : element.release();
        }
    }
    return wantIndex ? JS_NewInt32(ctx, -1) : JS_UNDEFINED;
}

template <bool wantIndex>
JSValue arrayFindLast(JSContext* ctx, JSValueConst thisValue, JSValueConst* argv,
                      JSValueConst valueOf) {
    const qjs::Value object = toObject(ctx, thisValue, valueOf);
    return findFromEnd(ctx, object, lengthOfArrayLike(object), argv, wantIndex);
}

// Throws a TypeError unless `value` is a typed array on a buffer that is not
// detached; its element count otherwise.
int64_t typedArrayLength(JSContext* ctx, JSValueConst value) {
    size_t byteLength = 0;
    size_t bytesPerElement = 1;
    const qjs::Value buffer = qjs::Value::checked(
        ctx, JS_GetTypedArrayBuffer(ctx, value, nullptr, &byteLength, &bytesPerElement));
    return static_cast<int64_t>(byteLength / bytesPerElement);
}

JSValue typedArrayAt(JSContext* ctx, JSValueConst thisValue, JSValueConst* argv, JSValueConst) {
    const int64_t length = typedArrayLength(ctx, thisValue);
    return elementAt(ctx, thisValue, relativePosition(ctx, argv[0], length));
}

template <bool wantIndex>
JSValue typedArrayFindLast(JSContext* ctx, JSValueConst thisValue, JSValueConst* argv,
                           JSValueConst) {
    const int64_t length = typedArrayLength(ctx, thisValue);
    return findFromEnd(ctx, qjs::Value::borrow(ctx, thisValue), length, argv, wantIndex);
}

JSValue objectHasOwn(JSContext* ctx, JSValueConst, JSValueConst* argv, JSValueConst valueOf) {
    const qjs::Value object = toObject(ctx, argv[0], valueOf);
    const int found = withPropertyKey(ctx, argv[1], [&](JSAtom key) {
        return JS_GetOwnProperty(ctx, nullptr, object.get(), key);
    });
    if (found < 0) {
        throw qjs::exception(ctx);
    }
    return JS_NewBool(ctx, found);
}

bool hasOwnProperty(const qjs::Value& target, const char* name) {
    JSContext* ctx = target.context();
    const int found = withPropertyKey(ctx, qjs::newString(ctx, name).get(), [&](JSAtom key) {
        return JS_GetOwnProperty(ctx, nullptr, target.get(), key);
    });
    if (found < 0) {
        throw qjs::exception(ctx);
    }
    return found > 0;
}

void defineProperty(const qjs::Value& target, const char* name, qjs::Value value, int flags) {
    if (JS_DefinePropertyValueStr(target.context(), target.get(), name, value.release(), flags) <
        0) {
        throw qjs::exception(target.context());
    }
}

// Defines `name` on `target` as built-in methods are (writable, configurable,
// not enumerable) unless `target` has its own already; true when defined.
bool defineMethod(const qjs::Value& target, const char* name, int length, JSCFunctionData* body,
                  const qjs::Value& valueOf) {
    if (hasOwnProperty(target, name)) {
        return false;
    }
    JSContext* ctx = target.context();
    defineProperty(target, name, qjs::newDataFunction(ctx, name, length, body, {valueOf.get()}),
                   JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    return true;
}

// Keeps `name` out of `with` scopes over arrays, as for the other array methods.
void addArrayUnscopable(const qjs::Value& global, const qjs::Value& arrayPrototype,
                        const char* name) {
    JSContext* ctx = global.context();
    const qjs::Value symbol = global.property("Symbol").property("unscopables");
    const qjs::Value unscopables =
        qjs::Value::checked(ctx, withPropertyKey(ctx, symbol.get(), [&](JSAtom key) {
                                return JS_GetProperty(ctx, arrayPrototype.get(), key);
                            }));
    if (unscopables.isObject()) {
        defineProperty(unscopables, name, qjs::Value(ctx, JS_TRUE), JS_PROP_C_W_E);
    }
}

} // namespace

void installLanguageLevel(qjs::Context& context) {
    JSContext* ctx = context.get();
    const qjs::Value global = context.global();
    const qjs::Value object = global.property("Object");
    const qjs::Value valueOf = object.property("prototype").property("valueOf");

    const qjs::Value arrayPrototype = global.property("Array").property("prototype");
    if (defineMethod(arrayPrototype, "at", 1, callMethod<arrayAt>, valueOf)) {
        addArrayUnscopable(global, arrayPrototype, "at");
    }
    if (defineMethod(arrayPrototype, "findLast", 1, callWithTwoArguments<arrayFindLast<false>>,
                     valueOf)) {
        addArrayUnscopable(global, arrayPrototype, "findLast");
    }
    if (defineMethod(arrayPrototype, "findLastIndex", 1, callWithTwoArguments<arrayFindLast<true>>,
                     valueOf)) {
        addArrayUnscopable(global, arrayPrototype, "findLastIndex");
    }
    defineMethod(global.property("String").property("prototype"), "at", 1, callMethod<stringAt>,
                 valueOf);
    const qjs::Value typedArrayPrototype = qjs::Value::checked(
        ctx, JS_GetPrototype(ctx, global.property("Uint8Array").property("prototype").get()));
    defineMethod(typedArrayPrototype, "at", 1, callMethod<typedArrayAt>, valueOf);
    defineMethod(typedArrayPrototype, "findLast", 1,
                 callWithTwoArguments<typedArrayFindLast<false>>, valueOf);
    defineMethod(typedArrayPrototype, "findLastIndex", 1,
                 callWithTwoArguments<typedArrayFindLast<true>>, valueOf);
    defineMethod(object, "hasOwn", 2, callMethod<objectHasOwn>, valueOf);
}

} // namespace Vorel

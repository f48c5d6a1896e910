#include "scripting/qjs/Function.h"

#include <exception>
#include <mutex>

namespace qjs {

namespace {

// The native body of a script function lives in an object of this class,
// held as the function's data and freed with it.
JSClassID functionClassId = 0;

void finalizeFunction(JSRuntime*, JSValue value) {
    delete static_cast<RawFunction*>(JS_GetOpaque(value, functionClassId));
}

JSClassID functionClass(JSRuntime* rt) {
    static std::once_flag allocated;
    std::call_once(allocated, [] { JS_NewClassID(&functionClassId); });
    if (!JS_IsRegisteredClass(rt, functionClassId)) {
        static const JSClassDef definition{"NativeFunction", finalizeFunction, nullptr, nullptr,
                                           nullptr};
        JS_NewClass(rt, functionClassId, &definition);
    }
    return functionClassId;
}

JSValue callNative(JSContext* ctx, JSValueConst thisValue, int argc, JSValueConst* argv, int,
                   JSValue* data) {
    auto* body = static_cast<RawFunction*>(JS_GetOpaque(data[0], functionClassId));
    try {
        return (*body)(ctx, thisValue, argc, argv);
    } catch (const exception&) {
        return JS_EXCEPTION;
    } catch (const std::exception& error) {
        return JS_ThrowInternalError(ctx, "%s", error.what());
    } catch (...) {
        return JS_ThrowInternalError(ctx, "Unknown error");
    }
}

} // namespace

Value newRawFunction(JSContext* ctx, const char* name, int length, RawFunction body) {
    const JSClassID classId = functionClass(JS_GetRuntime(ctx));
    Value holder = Value::checked(ctx, JS_NewObjectClass(ctx, static_cast<int>(classId)));
    JS_SetOpaque(holder.get(), new RawFunction(std::move(body)));
    JSValueConst data[] = {holder.get()};
    Value function =
        Value::checked(ctx, JS_NewCFunctionData(ctx, callNative, length, 0, 1, data));
    if (JS_DefinePropertyValueStr(ctx, function.get(), "name", JS_NewString(ctx, name),
                                  JS_PROP_CONFIGURABLE) < 0) {
        throw exception(ctx);
    }
    return function;
}

void requireArguments(JSContext* ctx, int argc, std::size_t required) {
    if (argc < 0 || static_cast<std::size_t>(argc) < required) {
        JS_ThrowTypeError(ctx, "Expected at least %lu arguments but received %d",
                          static_cast<unsigned long>(required), argc);
        throw exception(ctx);
    }
}

} // namespace qjs

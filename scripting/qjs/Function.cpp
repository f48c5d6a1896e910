/*
 * Turns native bodies into script functions: the body moves to the heap inside a holder object,
 * and the engine function keeps that holder as its data. On a call, `callNative` fetches the body
 * from the holder and runs it, and a C++ exception becomes a pending script exception before
 * control returns to the engine. When the function is freed and the holder goes with it, the
 * finalizer deletes the body.
 */
#include "scripting/qjs/Function.h"

#include <exception>
#include <mutex>
#include <stdexcept>

namespace qjs {

namespace {

// The native body of a script function lives in an object of this class,
// held as the function's data and freed with it.
JSClassID functionClassId = 0;

void finalizeFunction(JSRuntime*, JSValue value) {
    delete static_cast<RawFunction*>(JS_GetOpaque(value, functionClassId));
}

JSClassID functionClass(JSRuntime* rt) {
    // The class id is shared by the whole process and allocated once, even with runtimes on
    // several threads. The class itself is registered per runtime, hence the separate check below.
    static std::once_flag allocated;
    std::call_once(allocated, [] { JS_NewClassID(&functionClassId); });
    if (!JS_IsRegisteredClass(rt, functionClassId)) {
        static const JSClassDef definition{"NativeFunction", finalizeFunction, nullptr, nullptr,
                                           nullptr};
        if (JS_NewClass(rt, functionClassId, &definition) < 0) {
            throw std::runtime_error("qjs: Cannot register the native function class");
        }
    }
    return functionClassId;
}

JSValue callNative(JSContext* ctx, JSValueConst thisValue, int argc, JSValueConst* argv, int,
                   JSValue* data) {
    auto* body = static_cast<RawFunction*>(JS_GetOpaque(data[0], functionClassId));
    try {
        // The caller is C code that a C++ exception must not unwind through, so everything thrown
        // by the body stops here.
        return (*body)(ctx, thisValue, argc, argv);
    } catch (...) {
        raiseCurrentException(ctx);
        return JS_EXCEPTION;
    }
}

} // namespace

void raiseCurrentException(JSContext* ctx) {
    try {
        // Rethrows the exception the calling handler holds, to sort it by type. With none being
        // handled, this would end in std::terminate.
        throw;
    } catch (const exception&) {
        // Already pending in the context.
    } catch (const std::exception& error) {
        // Passed through "%s" so that a percent sign in the text is not read as a format.
        JS_ThrowInternalError(ctx, "%s", error.what());
    } catch (...) {
        JS_ThrowInternalError(ctx, "Unknown error");
    }
}

Value newDataFunction(JSContext* ctx, const char* name, int length, JSCFunctionData* body,
                      std::initializer_list<JSValueConst> data) {
    // The engine only reads the data values (it takes its own references).
    auto* values = const_cast<JSValueConst*>(data.begin());
    Value function = Value::checked(
        ctx, JS_NewCFunctionData(ctx, body, length, 0, static_cast<int>(data.size()), values));
    // Named like the engine's own functions: configurable, not writable.
    Value functionName = newString(ctx, name);
    // The engine consumes the name value even when the definition fails, so ownership is released
    // to it.
    if (JS_DefinePropertyValueStr(ctx, function.get(), "name", functionName.release(),
                                  JS_PROP_CONFIGURABLE) < 0) {
        throw exception(ctx);
    }
    return function;
}

Value newRawFunction(JSContext* ctx, const char* name, int length, RawFunction body) {
    const JSClassID classId = functionClass(JS_GetRuntime(ctx));
    Value holder = Value::checked(ctx, JS_NewObjectClass(ctx, static_cast<int>(classId)));
    // From here the holder owns the body, so it is deleted with the holder even if making the
    // function fails.
    JS_SetOpaque(holder.get(), new RawFunction(std::move(body)));
    return newDataFunction(ctx, name, length, callNative, {holder.get()});
}

void requireArguments(JSContext* ctx, int argc, std::size_t required) {
    // The sign is tested first because -1 cast to std::size_t would pass as a huge count.
    if (argc < 0 || static_cast<std::size_t>(argc) < required) {
        JS_ThrowTypeError(ctx, "Expected at least %lu arguments but received %d",
                          static_cast<unsigned long>(required), argc);
        throw exception(ctx);
    }
}

} // namespace qjs

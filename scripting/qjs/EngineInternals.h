#pragma once

// What the engine's public interface lacks for the promise bridge: its call
// stack as its stack traces read it, and a promise capability made without
// an executor function. These are compiled inside the engine's own
// translation unit (EngineInternals.c).

#include <quickjs.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Everything a stack trace line is made of comes from these three: the
// function (its code, file name and kind), its own "name" text, and the
// position in its code.
typedef struct QjsFrameKey {
    const void* function;
    // The function's own "name" string as the trace reads it; null when the
    // trace reads none.
    const void* name;
    // Offset of the current instruction in the function's code; 0 in native code.
    uint32_t position;
} QjsFrameKey;

// Fills `keys` with the frames a stack trace made here would list, innermost
// first, and returns how many there are; when that is more than `capacity`,
// only the first `capacity` are filled.
int qjs_stack_frame_keys(JSContext* ctx, QjsFrameKey* keys, int capacity);

// The "stack" text an Error constructed in native code called from here would
// carry: one line per frame, as the engine writes them. JS_EXCEPTION when the
// text cannot be made.
JSValue qjs_stack_text(JSContext* ctx);

// Non-zero when the global variable `name` is, without running any script
// code to find out, exactly `value`: no global lexical declaration of that
// name and a plain data property of the global object holding it.
int qjs_global_is(JSContext* ctx, JSAtom name, JSValueConst value);

// What JS_NewPromiseCapability makes, a pending promise of the intrinsic
// Promise and its resolve and reject functions in `resolving_funcs`, but
// without the executor function that the public call creates and runs only
// to hand those two functions out. JS_EXCEPTION when out of memory.
JSValue qjs_new_promise_capability(JSContext* ctx, JSValue* resolving_funcs);

#ifdef __cplusplus
}
#endif

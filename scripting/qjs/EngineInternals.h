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

// A pending promise of the intrinsic Promise, as JS_NewPromiseCapability
// makes it, but without its resolve and reject functions (nor the executor
// that hands them out): only qjs_settle_promise settles it, so nothing but
// its maker can. JS_EXCEPTION when out of memory.
JSValue qjs_new_pending_promise(JSContext* ctx);

// What calling the promise's resolve function (its reject function when
// `is_reject`) with `value` does, the first time: a rejection, or a value that
// is not an object, settles it at once; an object whose "then" is a function
// is followed in a job; reading "then" may throw, which rejects. For a promise
// of qjs_new_pending_promise, settled at most once.
void qjs_settle_promise(JSContext* ctx, JSValueConst promise, JSValueConst value, int is_reject);

#ifdef __cplusplus
}
#endif

// Compiled in place of the engine's quickjs.c: the engine's source unchanged,
// followed by the few functions of EngineInternals.h.

#include "quickjs.c"

#include "EngineInternals.h"

// The same frames, in the same order and up to the same barrier, that
// build_backtrace walks.
int qjs_stack_frame_keys(JSContext* ctx, QjsFrameKey* keys, int capacity) {
    int count = 0;
    for (JSStackFrame* frame = ctx->rt->current_stack_frame; frame; frame = frame->prev_frame) {
        JSObject* function = JS_VALUE_GET_OBJ(frame->cur_func);
        BOOL barrier = FALSE;
        // Frames past the capacity are still counted: with capacity 2 and five frames, two keys
        // are filled and 5 is returned.
        if (count < capacity) {
            QjsFrameKey* key = &keys[count];
            JSProperty* property;
            JSShapeProperty* shape = find_own_property(&property, function, JS_ATOM_name);
            // Neither this pointer nor the name takes a reference, so a key means something only
            // while its function and name string are alive.
            key->function = function;
            key->name = NULL;
            key->position = 0;
            // The lookup covers the function's own properties and runs no getter. The property
            // kind is tested before the value is read, because an accessor keeps other data in the
            // same union.
            if (shape && (shape->flags & JS_PROP_TMASK) == JS_PROP_NORMAL &&
                JS_VALUE_GET_TAG(property->u.value) == JS_TAG_STRING) {
                key->name = JS_VALUE_GET_PTR(property->u.value);
            }
            if (js_class_has_bytecode(function->class_id)) {
                key->position = (uint32_t)(frame->cur_pc - function->u.func.function_bytecode->byte_code_buf);
            }
        }
        // Read for frames beyond the capacity as well, since a barrier ends the count. The frame
        // that carries it is itself counted.
        if (js_class_has_bytecode(function->class_id)) {
            barrier = function->u.func.function_bytecode->backtrace_barrier;
        }
        ++count;
        if (barrier) {
            break;
        }
    }
    return count;
}

JSValue qjs_stack_text(JSContext* ctx) {
    // `build_backtrace` stores its text as the "stack" property of an object, so a throwaway one
    // receives it. The text read back has its own reference and outlives the holder.
    JSValue holder = JS_NewObject(ctx);
    if (JS_IsException(holder)) {
        return holder;
    }
    build_backtrace(ctx, holder, NULL, 0, 0);
    JSValue text = JS_GetProperty(ctx, holder, JS_ATOM_stack);
    JS_FreeValue(ctx, holder);
    return text;
}

int qjs_global_is(JSContext* ctx, JSAtom name, JSValueConst value) {
    JSProperty* property;
    // Global let, const and class declarations live in a separate object and shadow properties of
    // the global object, so one under this name means scripts do not see the property.
    if (find_own_property(&property, JS_VALUE_GET_OBJ(ctx->global_var_obj), name)) {
        return 0;
    }
    JSShapeProperty* shape = find_own_property(&property, JS_VALUE_GET_OBJ(ctx->global_obj), name);
    // Same tag and same pointer make this an identity test for heap values: two strings with equal
    // text in separate storage do not match.
    return shape && (shape->flags & JS_PROP_TMASK) == JS_PROP_NORMAL &&
           JS_VALUE_GET_TAG(property->u.value) == JS_VALUE_GET_TAG(value) &&
           JS_VALUE_GET_PTR(property->u.value) == JS_VALUE_GET_PTR(value);
}

// The steps of js_promise_constructor, without its executor and its
// resolving functions.
JSValue qjs_new_pending_promise(JSContext* ctx) {
    // With an undefined constructor the engine takes the context's intrinsic Promise prototype, so
    // a script that replaces the global Promise has no effect here.
    JSValue promise = js_create_from_ctor(ctx, JS_UNDEFINED, JS_CLASS_PROMISE);
    if (JS_IsException(promise)) {
        return promise;
    }
    JSPromiseData* data = js_mallocz(ctx, sizeof(*data));
    if (!data) {
        JS_FreeValue(ctx, promise);
        return JS_EXCEPTION;
    }
    data->promise_state = JS_PROMISE_PENDING;
    data->is_handled = FALSE;
    for (int i = 0; i < 2; i++) {
        // One list each for fulfil and reject reactions. A zeroed list head is not an empty list,
        // so both must be initialised.
        init_list_head(&data->promise_reactions[i]);
    }
    data->promise_result = JS_UNDEFINED;
    // Attached last, so the promise never points to half-filled data.
    JS_SetOpaque(promise, data);
    return promise;
}

// The steps of js_promise_resolve_function_call after its already-resolved check.
void qjs_settle_promise(JSContext* ctx, JSValueConst promise, JSValueConst value, int is_reject) {
    if (is_reject || !JS_IsObject(value)) {
        fulfill_or_reject_promise(ctx, promise, value, is_reject);
        return;
    }
    // A promise that followed itself would never settle, so this raises a TypeError that the code
    // at the end turns into the rejection.
    if (js_same_value(ctx, value, promise)) {
        JS_ThrowTypeError(ctx, "promise self resolution");
    } else {
        JSValue then = JS_GetProperty(ctx, value, JS_ATOM_then);
        if (!JS_IsException(then)) {
            if (JS_IsFunction(ctx, then)) {
                JSValueConst args[3] = {promise, value, then};
                // The job takes its own references to the arguments, so `then` is released below
                // on this path too. The function runs later from the job queue, not inside this
                // call.
                JS_EnqueueJob(ctx, js_promise_resolve_thenable_job, 3, args);
            } else {
                fulfill_or_reject_promise(ctx, promise, value, FALSE);
            }
            JS_FreeValue(ctx, then);
            return;
        }
    }
    // Self resolution and a throwing read of "then" both arrive with an exception pending. Taking
    // it out of the context makes it the rejection reason and leaves nothing pending for the
    // caller.
    JSValue error = JS_GetException(ctx);
    reject_promise(ctx, promise, error);
    JS_FreeValue(ctx, error);
}

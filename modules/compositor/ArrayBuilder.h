/*
 * Fills a script array one value at a time, keeping the next free index itself.
 */
#pragma once

#include "scripting/qjs/Value.h"

#include <cstdint>
#include <utility>

namespace Module {

// Appends to a script array by index.
class ArrayBuilder {
public:
    explicit ArrayBuilder(JSContext* ctx)
        : ctx(ctx)
        , array(qjs::Value::checked(ctx, JS_NewArray(ctx))) {}
    void push(qjs::Value value) {
        // JS_SetPropertyUint32 frees the value even when it fails, so ownership is released to it
        // beforehand.
        if (JS_SetPropertyUint32(ctx, array.get(), next++, value.release()) < 0) {
            throw qjs::exception(ctx);
        }
    }

    JSContext* const ctx;
    qjs::Value array;
    uint32_t next = 0;
};

} // namespace Module

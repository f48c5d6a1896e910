/*
 * Reads single properties of a script object under two rules for what counts as given. text and
 * integer go through truthy, which swallows a throwing read; flag, number and object go through
 * fetch, which passes it on. The choice matters for zero: integer takes 0 as not given, number
 * takes it as a value.
 */
#include "images/ImageOptions.h"

#include "scripting/qjs/Convert.h"
#include "scripting/qjs/Exception.h"

namespace Vorel {

qjs::Value ImageOptions::fetch(const char* name) const {
    const JSValue value = JS_GetPropertyStr(ctx, options, name);
    if (JS_IsException(value)) {
        throw qjs::exception(ctx);
    }
    return {ctx, value};
}

std::optional<qjs::Value> ImageOptions::truthy(const char* name) const {
    const JSValue tested = JS_GetPropertyStr(ctx, options, name);
    if (JS_IsException(tested)) {
        // JS_GetException takes the pending exception out of the context, and the caller must free
        // it.
        JS_FreeValue(ctx, JS_GetException(ctx));
        return std::nullopt;
    }
    // JS_ToBool can return -1 for a failure, so only a result above 0 counts as true.
    const bool given = JS_ToBool(ctx, tested) > 0;
    JS_FreeValue(ctx, tested);
    if (!given) {
        return std::nullopt;
    }
    // Fetched again for the value, as a getter behind it expects.
    const JSValue value = JS_GetPropertyStr(ctx, options, name);
    // A getter runs anew on this read and may throw although the first read did not.
    if (JS_IsException(value)) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        return std::nullopt;
    }
    return qjs::Value{ctx, value};
}

std::string ImageOptions::text(const char* name, const std::string& fallback) const {
    const auto value = truthy(name);
    return value ? qjs::Convert<std::string>::fromJs(ctx, value->get()) : fallback;
}

std::int32_t ImageOptions::integer(const char* name, std::int32_t fallback) const {
    const auto value = truthy(name);
    return value ? qjs::Convert<std::int32_t>::fromJs(ctx, value->get()) : fallback;
}

bool ImageOptions::flag(const char* name, bool fallback) const {
    const qjs::Value value = fetch(name);
    // Just these two mean not given, so a 0 for a flag that defaults to true turns it off.
    if (JS_IsUndefined(value.get()) || JS_IsNull(value.get())) {
        return fallback;
    }
    return JS_ToBool(ctx, value.get()) > 0;
}

float ImageOptions::number(const char* name, float fallback) const {
    const qjs::Value value = fetch(name);
    if (JS_IsUndefined(value.get()) || JS_IsNull(value.get())) {
        return fallback;
    }
    return qjs::Convert<float>::fromJs(ctx, value.get());
}

std::optional<qjs::Value> ImageOptions::object(const char* name) const {
    qjs::Value value = fetch(name);
    if (JS_ToBool(ctx, value.get()) <= 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace Vorel

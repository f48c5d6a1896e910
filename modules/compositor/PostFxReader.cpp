#include "modules/compositor/PostFxReader.h"

#include "app/FloatNarrowing.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace Module {

namespace {

qjs::Value member(JSContext* ctx, JSValueConst object, const char* name) {
    return qjs::Value(ctx, JS_GetPropertyStr(ctx, object, name));
}

// A failed conversion leaves the script's exception behind; reading goes on.
double number(JSContext* ctx, JSValueConst value) {
    double result = NAN;
    if (JS_ToFloat64(ctx, &result, value) < 0) {
        qjs::discardPendingException(ctx);
        return NAN;
    }
    return result;
}

bool boolean(JSContext* ctx, JSValueConst value, bool fallback) {
    const int result = JS_ToBool(ctx, value);
    if (result < 0) {
        qjs::discardPendingException(ctx);
        return fallback;
    }
    return result != 0;
}

void takeText(const qjs::Value& value, std::string& target) {
    if (value.isString()) {
        target = value.toString();
    }
}

template <int Size>
glm::vec<Size, float> vector(JSContext* ctx, JSValueConst array) {
    glm::vec<Size, float> result(NAN);
    for (int index = 0; index < Size; ++index) {
        const qjs::Value element(ctx, JS_GetPropertyUint32(ctx, array, static_cast<uint32_t>(index)));
        result[index] = narrowToFloat(number(ctx, element.get()));
    }
    return result;
}

Vorel::PostFxPass readPass(JSContext* ctx, JSValueConst object) {
    Vorel::PostFxPass pass;
    if (!JS_IsObject(object)) {
        return pass;
    }
    takeText(member(ctx, object, "id"), pass.id);
    takeText(member(ctx, object, "vert"), pass.vert);
    takeText(member(ctx, object, "frag"), pass.frag);
    const qjs::Value uiMode = member(ctx, object, "uiMode");
    if (uiMode.isString()) {
        pass.uiMode = uiMode.toString() == "scene_only" ? 0 : 1;
    }
    const qjs::Value enabled = member(ctx, object, "enabled");
    if (!enabled.isUndefined()) {
        pass.enabled = boolean(ctx, enabled.get(), true);
    }
    pass.params = readPostFxParams(ctx, member(ctx, object, "params").get());
    return pass;
}

} // namespace

Vorel::PostFxConfig readPostFxConfig(JSContext* ctx, JSValueConst config) {
    Vorel::PostFxConfig result;
    result.enabled = true;
    if (!JS_IsObject(config)) {
        return result;
    }
    const qjs::Value enabled = member(ctx, config, "enabled");
    if (!enabled.isUndefined()) {
        result.enabled = boolean(ctx, enabled.get(), true);
    }
    const qjs::Value passes = member(ctx, config, "passes");
    if (JS_IsArray(ctx, passes.get()) <= 0) {
        return result;
    }
    int32_t length = 0;
    const qjs::Value lengthValue = passes.property("length");
    if (JS_ToInt32(ctx, &length, lengthValue.get()) < 0) {
        qjs::discardPendingException(ctx);
        length = 0;
    }
    for (int32_t index = 0; index < length; ++index) {
        const qjs::Value element(ctx, JS_GetPropertyUint32(ctx, passes.get(), static_cast<uint32_t>(index)));
        result.passes.push_back(readPass(ctx, element.get()));
    }
    return result;
}

Vorel::PostFxParamValue readPostFxParamValue(JSContext* ctx, JSValueConst object) {
    const qjs::Value typeValue = member(ctx, object, "type");
    const std::string type = typeValue.isString() ? typeValue.toString() : "float";
    const qjs::Value value = member(ctx, object, "value");
    if (type == "float") {
        return narrowToFloat(number(ctx, value.get()));
    }
    if (type == "int") {
        int32_t result = 0;
        if (JS_ToInt32(ctx, &result, value.get()) < 0) {
            qjs::discardPendingException(ctx);
        }
        return result;
    }
    if (type == "bool") {
        return boolean(ctx, value.get(), false);
    }
    if (type == "vec2") {
        return vector<2>(ctx, value.get());
    }
    if (type == "vec3") {
        return vector<3>(ctx, value.get());
    }
    if (type == "vec4") {
        return vector<4>(ctx, value.get());
    }
    return 0.0f;
}

Vorel::PostFxParams readPostFxParams(JSContext* ctx, JSValueConst params) {
    Vorel::PostFxParams result;
    if (!JS_IsObject(params)) {
        return result;
    }
    JSPropertyEnum* names = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx, &names, &count, params,
                               JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
        qjs::discardPendingException(ctx);
        return result;
    }
    for (uint32_t index = 0; index < count; ++index) {
        const char* name = JS_AtomToCString(ctx, names[index].atom);
        const qjs::Value value(ctx, JS_GetProperty(ctx, params, names[index].atom));
        if (name != nullptr) {
            result[name] = readPostFxParamValue(ctx, value.get());
            JS_FreeCString(ctx, name);
        }
    }
    for (uint32_t index = 0; index < count; ++index) {
        JS_FreeAtom(ctx, names[index].atom);
    }
    js_free(ctx, names);
    return result;
}

} // namespace Module

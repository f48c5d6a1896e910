/*
 * Turns script objects into post-processing settings, from the whole configuration down to passes,
 * their parameters and single numbers. Property reads are checked and let a script's exception
 * through, while failed conversions of a value to a number or boolean are swallowed and replaced
 * by a default. Whichever conversion fails must clear its pending exception, or a later engine
 * call would run with a stale one. Parameter reading is shared by the full configuration and by
 * the functions that change parameters alone.
 */
#include "modules/compositor/PostFxReader.h"

#include "app/FloatNarrowing.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace Module {

namespace {

// Values other than objects have no members here.
qjs::Value member(JSContext* ctx, JSValueConst object, const char* name) {
    // A getter that throws is not hidden here: `checked` turns the engine's exception into a C++
    // one.
    return JS_IsObject(object) ? qjs::Value::checked(ctx, JS_GetPropertyStr(ctx, object, name))
                               : qjs::Value::undefined(ctx);
}

qjs::Value element(JSContext* ctx, JSValueConst array, uint32_t index) {
    return JS_IsObject(array) ? qjs::Value::checked(ctx, JS_GetPropertyUint32(ctx, array, index))
                              : qjs::Value::undefined(ctx);
}

// A conversion that throws gives the default; its exception is dropped.
double number(JSContext* ctx, JSValueConst value) {
    double result = NAN;
    if (JS_ToFloat64(ctx, &result, value) < 0) {
        // Without this the swallowed exception would stay pending in the context although the read
        // goes on.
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

// Text is taken only from real strings; a number or object leaves the target's default and is not
// converted.
void takeText(const qjs::Value& value, std::string& target) {
    if (value.isString()) {
        target = value.toString();
    }
}

// The own enumerable string keys of an object, released with it; a proxy
// whose trap throws leaves its exception pending and throws.
class OwnPropertyNames {
public:
    // When this throws, the destructor does not run, so it relies on the engine leaving no list
    // behind after a failure.
    OwnPropertyNames(JSContext* ctx, JSValueConst object)
        : ctx(ctx) {
        if (JS_GetOwnPropertyNames(ctx, &names, &size, object,
                                   JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
            throw qjs::exception(ctx);
        }
    }
    ~OwnPropertyNames() {
        // The engine hands over both the atoms and the array holding them, so each atom is freed
        // before the array.
        for (uint32_t index = 0; index < size; ++index) {
            JS_FreeAtom(ctx, names[index].atom);
        }
        js_free(ctx, names);
    }
    // A copy would free the same atoms and array a second time.
    OwnPropertyNames(const OwnPropertyNames&) = delete;
    OwnPropertyNames& operator=(const OwnPropertyNames&) = delete;

    uint32_t count() const { return size; }
    JSAtom atom(uint32_t index) const { return names[index].atom; }

private:
    JSContext* ctx;
    JSPropertyEnum* names = nullptr;
    uint32_t size = 0;
};

template <int Size>
glm::vec<Size, float> vector(JSContext* ctx, JSValueConst array) {
    // Exactly `Size` elements are read. For three components [1, 2] gives (1, 2, NaN), because the
    // absent element is undefined; for two, [1, 2, 3] gives (1, 2).
    glm::vec<Size, float> result(NAN);
    for (int index = 0; index < Size; ++index) {
        const qjs::Value value = element(ctx, array, static_cast<uint32_t>(index));
        result[index] = narrowToFloat(number(ctx, value.get()));
    }
    return result;
}

Vorel::PostFxPass readPass(JSContext* ctx, JSValueConst object) {
    Vorel::PostFxPass pass;
    if (!JS_IsObject(object)) {
        // An entry that is no object still becomes a pass with default fields, so later passes
        // keep their positions.
        return pass;
    }
    takeText(member(ctx, object, "id"), pass.id);
    takeText(member(ctx, object, "vert"), pass.vert);
    takeText(member(ctx, object, "frag"), pass.frag);
    const qjs::Value uiMode = member(ctx, object, "uiMode");
    if (uiMode.isString()) {
        // Only "scene_only" gives 0 and every other string gives 1; a value that is no string
        // leaves the default.
        pass.uiMode = uiMode.toString() == "scene_only" ? 0 : 1;
    }
    const qjs::Value enabled = member(ctx, object, "enabled");
    // Undefined keeps the pass's default. Null is a given value and converts to false.
    if (!enabled.isUndefined()) {
        pass.enabled = boolean(ctx, enabled.get(), true);
    }
    pass.params = readPostFxParams(ctx, member(ctx, object, "params").get());
    return pass;
}

// The array's length, refused beyond what a window can run; a length that
// does not convert counts as none.
uint32_t passCount(JSContext* ctx, const qjs::Value& passes) {
    const double length = number(ctx, passes.property("length").get());
    // Written as a negation so that NaN, for which every comparison is false, also ends here and
    // never reaches the cast below.
    if (!(length > 0)) {
        return 0;
    }
    if (length > static_cast<double>(Vorel::maxPostFxPasses)) {
        JS_ThrowRangeError(ctx, "postFx: at most %zu passes can run, not %.0f",
                           Vorel::maxPostFxPasses, std::floor(length));
        throw qjs::exception(ctx);
    }
    // The cast drops the fraction, so 2.7 reads two passes. It stays in range because the limit
    // was checked first.
    return static_cast<uint32_t>(length);
}

} // namespace

Vorel::PostFxConfig readPostFxConfig(JSContext* ctx, JSValueConst config) {
    Vorel::PostFxConfig result;
    // An absent or unusable configuration therefore means enabled with no passes.
    result.enabled = true;
    if (!JS_IsObject(config)) {
        return result;
    }
    const qjs::Value enabled = member(ctx, config, "enabled");
    if (!enabled.isUndefined()) {
        result.enabled = boolean(ctx, enabled.get(), true);
    }
    const qjs::Value passes = member(ctx, config, "passes");
    const int isArray = JS_IsArray(ctx, passes.get());
    // A revoked proxy makes this test itself throw, which differs from a plain "not an array". A
    // proxy of an array does count as one, so its length can be any value.
    if (isArray < 0) {
        throw qjs::exception(ctx);
    }
    if (isArray == 0) {
        return result;
    }
    const uint32_t count = passCount(ctx, passes);
    for (uint32_t index = 0; index < count; ++index) {
        result.passes.push_back(readPass(ctx, element(ctx, passes.get(), index).get()));
    }
    return result;
}

Vorel::PostFxParamValue readPostFxParamValue(JSContext* ctx, JSValueConst object) {
    const qjs::Value typeValue = member(ctx, object, "type");
    // Without a string `type` the value is read as a float. A bare 0.5 in place of {value: 0.5}
    // has no members, so it gives NaN, not 0.5.
    const std::string type = typeValue.isString() ? typeValue.toString() : "float";
    const qjs::Value value = member(ctx, object, "value");
    if (type == "float") {
        return narrowToFloat(number(ctx, value.get()));
    }
    if (type == "int") {
        // Stays 0 when the conversion throws. Numbers that do convert follow the script's ToInt32
        // rule: the fraction is dropped and large values wrap, so 4294967297 gives 1.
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
    // The names are fixed before any value is read. A property that a getter deletes during the
    // loop then reads as undefined and becomes a float NaN.
    const OwnPropertyNames names(ctx, params);
    for (uint32_t index = 0; index < names.count(); ++index) {
        const qjs::Value name = qjs::Value::checked(ctx, JS_AtomToString(ctx, names.atom(index)));
        const qjs::Value value =
            qjs::Value::checked(ctx, JS_GetProperty(ctx, params, names.atom(index)));
        result[name.toString()] = readPostFxParamValue(ctx, value.get());
    }
    return result;
}

} // namespace Module

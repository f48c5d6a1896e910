/*
 * Reads four floats from script values for shaders. One entry point updates a caller's vector from
 * an array or from named properties, the other looks a parameter up by name and falls back to
 * zeros; both take array elements through the same helpers.
 */
#include "modules/ui/ShaderVectorReaders.h"

#include "modules/ui/OptionValues.h"
#include "scripting/qjs/Convert.h"

#include <cstdint>

namespace {

using namespace Module::UserInterfaceInternal;

uint32_t lengthOf(JSContext* ctx, JSValueConst value) {
    return static_cast<uint32_t>(
        qjs::Convert<int32_t>::fromJs(ctx, optionProperty(ctx, value, "length").get()));
}

float elementNumber(JSContext* ctx, JSValueConst array, uint32_t index) {
    const qjs::Value element = qjs::Value::checked(ctx, JS_GetPropertyUint32(ctx, array, index));
    return qjs::Convert<float>::fromJs(ctx, element.get());
}

TeskUiVec4 firstFour(JSContext* ctx, JSValueConst array) {
    const float x = elementNumber(ctx, array, 0);
    const float y = elementNumber(ctx, array, 1);
    const float z = elementNumber(ctx, array, 2);
    const float w = elementNumber(ctx, array, 3);
    return {x, y, z, w};
}

float propertyNumber(JSContext* ctx, JSValueConst object, const char* name) {
    return qjs::Convert<float>::fromJs(ctx, optionProperty(ctx, object, name).get());
}

} // namespace

namespace Module::UserInterfaceInternal {

void readShaderVector(JSContext* ctx, JSValueConst value, TeskUiVec4& vector) {
    const int isArray = JS_IsArray(ctx, value);
    if (isArray < 0) {
        throw qjs::exception(ctx);
    }
    // An array with fewer than four elements is still truthy, so it falls through to the named
    // properties: [1, 2, 3] has no "x" and yields NaN.
    if (isArray && lengthOf(ctx, value) >= 4) {
        vector = firstFour(ctx, value);
    } else if (qjs::Convert<bool>::fromJs(ctx, value)) {
        // All four reads finish before the assignment, so one that throws leaves the caller's
        // vector as it was.
        const float x = propertyNumber(ctx, value, "x");
        const float y = propertyNumber(ctx, value, "y");
        const float z = propertyNumber(ctx, value, "z");
        const float w = propertyNumber(ctx, value, "w");
        vector = {x, y, z, w};
    }
}

TeskUiVec4 readShaderParameter(JSContext* ctx, JSValueConst params, const char* name) {
    const qjs::Value value = optionProperty(ctx, params, name);
    // Truthiness comes first, so undefined or null is never asked for its length. There is no
    // array test: a typed array of four floats is accepted too.
    if (!qjs::Convert<bool>::fromJs(ctx, value.get()) || lengthOf(ctx, value.get()) <= 3) {
        return {};
    }
    return firstFour(ctx, value.get());
}

} // namespace Module::UserInterfaceInternal

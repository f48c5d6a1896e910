/*
 * Looks up single keys of a description object and converts their values, returning an empty
 * optional when the key does not count as given. Most readers go through truthyProperty and then
 * one conversion, so callers can tell an unset key from a set one without a default value.
 * Exceptions from the lookup or the conversion pass through to the caller.
 */
#include "modules/ui/DescriptionKeys.h"

#include "modules/ui/ValueReaders.h"

namespace Module::UserInterfaceInternal {

std::optional<qjs::Value> definedProperty(JSContext* ctx, JSValueConst object, const char* name) {
    qjs::Value value = property(ctx, object, name);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> givenFloat(JSContext* ctx, JSValueConst object, const char* name) {
    if (auto value = truthyProperty(ctx, object, name)) {
        return toFloat(ctx, *value);
    }
    return std::nullopt;
}

std::optional<int32_t> givenInt(JSContext* ctx, JSValueConst object, const char* name) {
    if (auto value = truthyProperty(ctx, object, name)) {
        // The presence test sees the value before conversion: 0 counts as unset, while 0.5 is
        // truthy and is stored as 0.
        return toInt32(ctx, *value);
    }
    return std::nullopt;
}

std::optional<std::string> givenText(JSContext* ctx, JSValueConst object, const char* name) {
    if (auto value = truthyProperty(ctx, object, name)) {
        return toText(ctx, *value);
    }
    return std::nullopt;
}

std::optional<bool> givenSwitch(JSContext* ctx, JSValueConst object, const char* name) {
    // The result is never false: a key set to false looks the same as a missing one.
    if (truthyProperty(ctx, object, name)) {
        return true;
    }
    return std::nullopt;
}

std::optional<int32_t> givenNamed(JSContext* ctx, JSValueConst object, const char* name,
                                  std::initializer_list<NamedValue> names) {
    if (auto text = givenText(ctx, object, name)) {
        return namedValue(*text, names);
    }
    return std::nullopt;
}

std::optional<Point> givenPoint(JSContext* ctx, JSValueConst object, const char* name) {
    if (auto value = truthyProperty(ctx, object, name)) {
        return qjs::Convert<Point>::fromJs(ctx, value->get());
    }
    return std::nullopt;
}

std::optional<TeskUiAabb> givenBox(JSContext* ctx, JSValueConst object, const char* name) {
    if (auto value = truthyProperty(ctx, object, name)) {
        return toUiAabb(qjs::Convert<AABB>::fromJs(ctx, value->get()));
    }
    return std::nullopt;
}

TeskUiAabb toUiAabb(const AABB& box) {
    // Centre and size are copied from the box, not worked out again from min and max.
    return {{box.min.x, box.min.y},
            {box.max.x, box.max.y},
            {box.centre.x, box.centre.y},
            {box.size.x, box.size.y}};
}

bool readColourKeys(JSContext* ctx, JSValueConst object, TeskUiVec4& colour) {
    const qjs::Value british = property(ctx, object, "colour");
    // A truthy "colour" decides alone: if it cannot be read, the result is false and "color" is
    // not tried. "color" needs no truthiness test, because readColour already returns false for
    // undefined, null, false, 0 and "".
    if (isTruthy(ctx, british)) {
        return readColour(ctx, british.get(), colour);
    }
    const qjs::Value american = property(ctx, object, "color");
    return readColour(ctx, american.get(), colour);
}

} // namespace Module::UserInterfaceInternal

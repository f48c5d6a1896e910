/*
 * Creates one script object up front and fills it through chained calls that each return the
 * builder. The typed setters have the engine make a value, check it through `raw` and hand it to
 * `set`, which does the property write. The finished object stays in `object` for the caller. The
 * context must outlive the builder.
 */
#pragma once

#include "scripting/qjs/Convert.h"
#include "scripting/qjs/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Module {

// Builds a plain script object property by property, in the order of the
// calls; a property that cannot be set throws `qjs::exception`.
class ObjectBuilder {
public:
    explicit ObjectBuilder(JSContext* ctx)
        : ctx(ctx)
        , object(qjs::Value::checked(ctx, JS_NewObject(ctx))) {}

    ObjectBuilder& set(const char* name, qjs::Value value) {
        object.setProperty(name, std::move(value));
        return *this;
    }
    ObjectBuilder& text(const char* name, const std::string& value) {
        return set(name, raw(qjs::Convert<std::string>::toJs(ctx, value)));
    }
    ObjectBuilder& optionalText(const char* name, const std::optional<std::string>& value) {
        return value ? text(name, *value) : set(name, qjs::Value::null(ctx));
    }
    ObjectBuilder& number(const char* name, uint32_t value) {
        return set(name, raw(JS_NewUint32(ctx, value)));
    }
    ObjectBuilder& integer(const char* name, int32_t value) {
        return set(name, raw(JS_NewInt32(ctx, value)));
    }
    ObjectBuilder& real(const char* name, double value) {
        return set(name, raw(JS_NewFloat64(ctx, value)));
    }
    ObjectBuilder& flag(const char* name, bool value) {
        return set(name, raw(JS_NewBool(ctx, value)));
    }
    // Writes the mask twice, as a number and as the names of its known bits. With names for bits
    // 1, 2 and 4, mask 5 gives the first and third name; a set bit without a name shows only in
    // the number.
    ObjectBuilder& flags(const char* maskName, const char* namesName, uint32_t mask,
                         const auto& names) {
        number(maskName, mask);
        std::vector<std::string> set;
        for (const auto& known : names) {
            if ((mask & known.bit) != 0) {
                set.emplace_back(known.name);
            }
        }
        // The local list `set` hides the method of that name, hence `this->`.
        return this->set(namesName, textArray(ctx, set));
    }
    qjs::Value raw(JSValue value) const { return qjs::Value::checked(ctx, value); }

    static qjs::Value textArray(JSContext* ctx, const std::vector<std::string>& texts) {
        qjs::Value array = qjs::Value::checked(ctx, JS_NewArray(ctx));
        for (std::size_t index = 0; index < texts.size(); ++index) {
            // The engine takes over the new string even when the write fails, so there is nothing
            // to free before throwing.
            if (JS_SetPropertyUint32(ctx, array.get(), static_cast<uint32_t>(index),
                                     JS_NewString(ctx, texts[index].c_str())) < 0) {
                throw qjs::exception(ctx);
            }
        }
        return array;
    }

    JSContext* const ctx;
    qjs::Value object;
};

} // namespace Module

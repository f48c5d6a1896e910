#pragma once

// Conversions of single option values shared by the option readers.

#include "scripting/qjs/Value.h"

#include <optional>
#include <string>

namespace Module::UserInterfaceInternal {

// The property as read by the engine (undefined when absent).
qjs::Value optionProperty(JSContext* ctx, JSValueConst object, const char* name);
double optionNumber(JSContext* ctx, const qjs::Value& value);
std::string optionText(JSContext* ctx, const qjs::Value& value);

// The value of `name` when it is truthy (the presence rule of descriptions
// and options). Reading a property of undefined or null throws, as in scripts.
std::optional<qjs::Value> truthyProperty(JSContext* ctx, JSValueConst object, const char* name);
// The same, except that a value that is no object has no truthy properties.
std::optional<qjs::Value> truthyObjectProperty(JSContext* ctx, JSValueConst object,
                                               const char* name);

} // namespace Module::UserInterfaceInternal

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

// The value of `name` when the object has it and it is truthy; a value that
// is no object has no such values.
std::optional<qjs::Value> truthyProperty(JSContext* ctx, JSValueConst object, const char* name);

} // namespace Module::UserInterfaceInternal

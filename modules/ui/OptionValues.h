#pragma once

// Conversions of single option values shared by the option readers.

#include "scripting/qjs/Value.h"

#include <string>

namespace Module::UserInterfaceInternal {

// The property as read by the engine (undefined when absent).
qjs::Value optionProperty(JSContext* ctx, JSValueConst object, const char* name);
double optionNumber(JSContext* ctx, const qjs::Value& value);
std::string optionText(JSContext* ctx, const qjs::Value& value);

} // namespace Module::UserInterfaceInternal

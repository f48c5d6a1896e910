#pragma once

// Conversions of the values of element and geometry descriptions. Each
// follows the engine's own conversion and throws qjs::exception, with the
// engine's exception pending, when that conversion raises.

#include "scripting/qjs/Value.h"

#include <cstdint>
#include <string>

namespace Module::UserInterfaceInternal {

// The property as read by the engine (undefined when absent).
qjs::Value property(JSContext* ctx, JSValueConst object, const char* name);
qjs::Value elementOf(JSContext* ctx, JSValueConst array, uint32_t index);

// The engine's array test (a proxy's target decides).
bool isArray(JSContext* ctx, const qjs::Value& value);
// ToBoolean: false, 0, NaN, "", null and undefined are not truthy.
bool isTruthy(JSContext* ctx, const qjs::Value& value);
// ToNumber narrowed to single precision.
float toFloat(JSContext* ctx, const qjs::Value& value);
int32_t toInt32(JSContext* ctx, const qjs::Value& value);
std::string toText(JSContext* ctx, const qjs::Value& value);

} // namespace Module::UserInterfaceInternal

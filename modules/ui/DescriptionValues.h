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

// The list's "length" as the engine's ToUint32 reads it. Above `most` it
// throws std::out_of_range with `tooLong` before any element is read: a
// sparse list may claim billions of elements it does not hold.
uint32_t boundedLength(JSContext* ctx, JSValueConst list, uint32_t most, const char* tooLong);

} // namespace Module::UserInterfaceInternal

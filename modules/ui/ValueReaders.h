#pragma once

// Readers of the colours, blend modes, points and boxes scripts give the UI
// functions in loose forms. A wrong shape is a result (false, a fallback or
// (0, 0)), never an exception; failures of the script engine itself throw
// qjs::exception with the engine's exception pending.

#include "app/AABB.h"
#include "app/Point.h"
#include "native/tesk_ui.h"
#include "scripting/qjs/Convert.h"

namespace Module::UserInterfaceInternal {

// A hex string, an array of at least three numbers or an {r, g, b, a} object
// as straight-alpha r, g, b, a; `colour` is written only when this returns true.
bool readColour(JSContext* ctx, JSValueConst value, TeskUiVec4& colour);

// A blend-mode number (unchecked) or name; anything else gives `fallback`.
int readBlendMode(JSContext* ctx, JSValueConst value, int fallback);

// The property `name` of `object` read as a point.
Point readPointProperty(JSContext* ctx, JSValueConst object, const char* name);

} // namespace Module::UserInterfaceInternal

namespace qjs {

// {x, y}, each by ToNumber; a NaN coordinate makes the point (0, 0).
template <>
struct Convert<Point> {
    static Point fromJs(JSContext* ctx, JSValueConst value);
};

// {min, max}, {centre, size} or {center, size}, normalised; any other shape
// throws std::runtime_error.
template <>
struct Convert<AABB> {
    static AABB fromJs(JSContext* ctx, JSValueConst value);
};

} // namespace qjs

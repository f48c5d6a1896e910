#pragma once

// Readers of the four-number vectors scripts give shaders.

#include "native/tesk_ui.h"
#include "scripting/qjs/Value.h"

namespace Module::UserInterfaceInternal {

// An array of at least four numbers, or else any truthy value's "x", "y",
// "z" and "w" (NaN when missing); a falsy value leaves `vector` unchanged.
void readShaderVector(JSContext* ctx, JSValueConst value, TeskUiVec4& vector);

// The parameter `name` of `params`: its first four elements when it has at
// least four, otherwise (0, 0, 0, 0).
TeskUiVec4 readShaderParameter(JSContext* ctx, JSValueConst params, const char* name);

} // namespace Module::UserInterfaceInternal

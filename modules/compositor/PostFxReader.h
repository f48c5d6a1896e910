#pragma once

#include "renderer/PostFxConfig.h"
#include "scripting/qjs/Value.h"

namespace Module {

// Post-processing settings read from script values. Reading never fails:
// members of the wrong kind keep their defaults, a type outside the six
// gives the float 0 and missing numbers give NaN.
Vorel::PostFxConfig readPostFxConfig(JSContext* ctx, JSValueConst config);
Vorel::PostFxParamValue readPostFxParamValue(JSContext* ctx, JSValueConst value);
// Every own enumerable string-keyed property, read as a parameter value.
Vorel::PostFxParams readPostFxParams(JSContext* ctx, JSValueConst params);

} // namespace Module

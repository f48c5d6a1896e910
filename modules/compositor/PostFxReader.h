#pragma once

#include "renderer/PostFxConfig.h"
#include "scripting/qjs/Value.h"

namespace Module {

// Post-processing settings read from script values. Members of the wrong
// kind keep their defaults, a type outside the six gives the float 0 and
// numbers that do not convert give NaN. What the script itself throws (a
// getter, a proxy trap) is the reader's failure: it throws qjs::exception
// with that exception pending, as it does with a RangeError for more passes
// than a window can run.
Vorel::PostFxConfig readPostFxConfig(JSContext* ctx, JSValueConst config);
Vorel::PostFxParamValue readPostFxParamValue(JSContext* ctx, JSValueConst value);
// Every own enumerable string-keyed property, read as a parameter value.
Vorel::PostFxParams readPostFxParams(JSContext* ctx, JSValueConst params);

} // namespace Module

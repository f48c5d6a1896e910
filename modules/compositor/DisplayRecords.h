#pragma once

#include "compositor/tesk_compositor.h"
#include "scripting/qjs/Value.h"

namespace Module {

// A display as scripts see it: every value a string, and each property
// only when it says something (a make that is not empty, a size above 0,
// a scale above 1, a position off the origin).
qjs::Value displayToJs(JSContext* ctx, const TeskDisplayInfo& info);

// An input device: deviceId, name, display and the capability bits.
qjs::Value inputDeviceToJs(JSContext* ctx, const TeskInputDeviceInfo& info);

} // namespace Module

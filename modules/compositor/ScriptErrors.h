#pragma once

#include <quickjs.h>

namespace Module {

// Raise a script error with the message and throw `qjs::exception` for the
// binding layer to hand to the script.
[[noreturn]] void throwTypeError(JSContext* ctx, const char* message);
[[noreturn]] void throwRangeError(JSContext* ctx, const char* message);
[[noreturn]] void throwInternalError(JSContext* ctx, const char* message);

} // namespace Module

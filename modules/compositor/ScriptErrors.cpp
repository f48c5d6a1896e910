/*
 * Makes a script error of the chosen kind pending and throws the matching C++ exception. Messages
 * go through "%s", so a percent sign in them stays plain text.
 */
#include "modules/compositor/ScriptErrors.h"

#include "scripting/qjs/Exception.h"

namespace Module {

void throwTypeError(JSContext* ctx, const char* message) {
    JS_ThrowTypeError(ctx, "%s", message);
    throw qjs::exception(ctx);
}

void throwRangeError(JSContext* ctx, const char* message) {
    JS_ThrowRangeError(ctx, "%s", message);
    throw qjs::exception(ctx);
}

void throwInternalError(JSContext* ctx, const char* message) {
    JS_ThrowInternalError(ctx, "%s", message);
    throw qjs::exception(ctx);
}

} // namespace Module

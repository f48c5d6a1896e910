/*
 * Takes the pending exception out of the context, which clears it, and frees the reference.
 */
#include "scripting/qjs/Exception.h"

#include <quickjs.h>

namespace qjs {

void discardPendingException(JSContext* ctx) {
    JS_FreeValue(ctx, JS_GetException(ctx));
}

} // namespace qjs

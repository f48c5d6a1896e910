/*
 * Carries an animation's end from the C layer to the script function. The bridge notes the
 * callback's generation and queues a task; on the script thread the task asks the context for the
 * function of that generation and calls it with the time.
 */
#include "modules/ui/UiAnimationEndBridge.h"

#include "app/Logger.h"
#include "modules/ui/UiCallbackContext.h"
#include "scripting/Scripting.h"

#include <exception>
#include <memory>
#include <string>

namespace {

using Module::UserInterfaceInternal::UiCallbackContext;

void callAnimationEnd(Vorel::Scripting& runtime, const UiCallbackContext& context,
                      uint64_t generation, double time) {
    const std::optional<qjs::Value> callback = context.callbackOf(generation);
    // Empty when the generation no longer matches or the context was disabled, so a late end is
    // dropped.
    if (!callback) {
        return;
    }
    JSContext* ctx = runtime.contextHandle();
    JSValue argv[] = {JS_NewFloat64(ctx, time)};
    const JSValue result = JS_Call(ctx, callback->get(), JS_UNDEFINED, 1, argv);
    // The script's exception is printed here and goes no further.
    if (JS_IsException(result)) {
        Vorel::Scripting::printJSException(ctx);
    }
    JS_FreeValue(ctx, result);
}

} // namespace

namespace Module::UserInterfaceInternal {

void uiAnimationEndBridge(void* user, double time) {
    if (user == nullptr) {
        return;
    }
    // The task captures this share, so the context outlives the C layer's own hold if that is
    // released before the task runs.
    auto context = static_cast<UiCallbackContext*>(user)->shared_from_this();
    context->whileActive([&](Vorel::Scripting& runtime, uint64_t generation) {
        runtime.enqueueScriptThreadTask(
            [context, generation, time](Vorel::Scripting& owner) {
                // Exceptions are logged inside the task so that none reaches the code running the
                // queue.
                try {
                    callAnimationEnd(owner, *context, generation, time);
                } catch (const std::exception& error) {
                    Logger::error(std::string("uiAnimationEndBridge failed: ") + error.what());
                } catch (...) {
                    Logger::error("uiAnimationEndBridge failed");
                }
            },
            "ui.animationEnd", true);
    });
}

} // namespace Module::UserInterfaceInternal

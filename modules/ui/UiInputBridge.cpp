#include "modules/ui/UiInputBridge.h"

#include "modules/ui/LatestQueuedMove.h"
#include "modules/ui/ScriptInputEvent.h"
#include "modules/ui/UiCallbackContext.h"
#include "scripting/Scripting.h"

#include <memory>

namespace {

using Module::UserInterfaceInternal::InputEventRecord;
using Module::UserInterfaceInternal::LatestQueuedMove;
using Module::UserInterfaceInternal::UiCallbackContext;

// A handler that throws is reported and keeps receiving later events.
void deliver(Vorel::Scripting& runtime, const UiCallbackContext& context,
             const InputEventRecord& event) {
    const std::optional<qjs::Value> handler = context.activeCallback();
    if (!handler) {
        return;
    }
    JSContext* ctx = runtime.contextHandle();
    const qjs::Value argument = Module::UserInterfaceInternal::makeScriptInputEvent(ctx, event);
    JSValueConst argv[] = {argument.get()};
    const JSValue result = JS_Call(ctx, handler->get(), JS_UNDEFINED, 1, argv);
    if (JS_IsException(result)) {
        Vorel::Scripting::printJSException(ctx);
    }
    JS_FreeValue(ctx, result);
}

} // namespace

namespace Module::UserInterfaceInternal {

// A script thread that falls behind a flood of motion finds the latest
// move queued, not every one: what waits for it stays small.
void uiInputBridge(const VorelInputEvent* event, void* user) {
    if (event == nullptr || user == nullptr) {
        return;
    }
    static LatestQueuedMove latestMove;
    auto context = static_cast<UiCallbackContext*>(user)->shared_from_this();
    context->whileActive([&](Vorel::Scripting& runtime, uint64_t) {
        auto queued = latestMove.admit(context.get(), InputEventRecord(*event));
        if (!queued) {
            return;
        }
        runtime.enqueueScriptThreadTask(
            [context, queued](Vorel::Scripting& owner) {
                if (const auto record = queued->take()) {
                    deliver(owner, *context, *record);
                }
            },
            "input.event", true);
    });
}

} // namespace Module::UserInterfaceInternal

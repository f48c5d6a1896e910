#include "modules/ui/UiInputBridge.h"

#include "modules/ui/ScriptInputEvent.h"
#include "modules/ui/UiCallbackContext.h"
#include "scripting/Scripting.h"

#include <memory>

namespace {

using Module::UserInterfaceInternal::InputEventRecord;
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

void uiInputBridge(const VorelInputEvent* event, void* user) {
    if (event == nullptr || user == nullptr) {
        return;
    }
    auto context = static_cast<UiCallbackContext*>(user)->shared_from_this();
    auto copy = std::make_shared<const InputEventRecord>(*event);
    context->whileActive([&](Vorel::Scripting& runtime, uint64_t) {
        runtime.enqueueScriptThreadTask(
            [context, copy](Vorel::Scripting& owner) { deliver(owner, *context, *copy); },
            "input.event", true);
    });
}

} // namespace Module::UserInterfaceInternal

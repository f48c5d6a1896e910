/*
 * Carries text input between scripts and the compositor in both directions. A script's
 * setTextInput call has its options read at once and applied in a queued task; an edit arrives
 * through a C callback, is copied, and is raised as a script event in a task on the script thread.
 * Both paths hold the runtime's address, so it must outlive the exported function and the
 * callback.
 */
#include "modules/compositor/TextInputFunctions.h"

#include "compositor/tesk_compositor.h"
#include "modules/compositor/ExportTable.h"
#include "modules/compositor/MainThreadResults.h"
#include "modules/compositor/ObjectBuilder.h"
#include "modules/compositor/ScriptTextInput.h"
#include "scripting/Scripting.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Module {

namespace {

// Owns its strings, so the queued event does not depend on how long the compositor keeps its edit
// record.
struct TextEditCopy {
    uint32_t windowId = 0;
    uint32_t inputId = 0;
    std::string text;
    std::string preedit;
    int32_t cursorBegin = 0;
    int32_t cursorEnd = 0;
    uint32_t beforeLength = 0;
    uint32_t afterLength = 0;
};

Vorel::AsyncResult setTextInput(uint32_t windowId, ScriptTextInput input) {
    return onLiveWindow(windowId, [&] {
        // Set here, after the last copy of the input, so that the pointer refers to this copy's
        // string; null means no surrounding text, as distinct from an empty one.
        input.state.surroundingText =
            input.surroundingText ? input.surroundingText->c_str() : nullptr;
        return reported(tesk_set_text_input(windowId, &input.state));
    });
}

qjs::Value textEditToJs(JSContext* ctx, const TextEditCopy& edit) {
    ObjectBuilder payload(ctx);
    payload.number("id", edit.windowId)
        .number("inputId", edit.inputId)
        .text("text", edit.text)
        .text("preedit", edit.preedit)
        .integer("cursorBegin", edit.cursorBegin)
        .integer("cursorEnd", edit.cursorEnd)
        .number("beforeLength", edit.beforeLength)
        .number("afterLength", edit.afterLength);
    return payload.object;
}

void textEdited(void* opaque, uint32_t windowId, const TeskTextInputEdit* edit) {
    if (opaque == nullptr || edit == nullptr) {
        return;
    }
    // Null texts become empty strings, since a std::string must not be built from a null pointer.
    TextEditCopy copy{windowId,
                      edit->inputId,
                      edit->text ? edit->text : "",
                      edit->preedit ? edit->preedit : "",
                      edit->cursorBegin,
                      edit->cursorEnd,
                      edit->beforeLength,
                      edit->afterLength};
    static_cast<Vorel::Scripting*>(opaque)->enqueueScriptThreadTask(
        [copy = std::move(copy)](Vorel::Scripting& scripting) {
            // The payload is built here and not in the callback because it needs the script
            // context.
            scripting.trigger("textInputMethod", textEditToJs(scripting.contextHandle(), copy));
        },
        "compositor.textInputMethod");
}

} // namespace

void addTextInputFunctions(ExportTable& table, Vorel::Scripting& runtime) {
    Vorel::Scripting* r = &runtime;
    table.add("setTextInput", [r](uint32_t id, qjs::Value options) {
        ScriptTextInput input = readScriptTextInput(r->contextHandle(), options.get());
        return r->enqueueAsyncTask([id, input] { return setTextInput(id, input); });
    });
}

void registerTextInputEvents(Vorel::Scripting& runtime) {
    tesk_set_text_input_callback(textEdited, &runtime);
}

} // namespace Module

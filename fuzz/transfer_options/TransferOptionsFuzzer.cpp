// Script objects of every shape read as the options of a drag, a drop
// target or a text field. A reading returns with no exception left pending
// or throws (its own refusal or the script's exception), and reading the
// same object twice gives the same result.

#include "FuzzCheck.h"
#include "ScriptReaderRuntime.h"
#include "modules/compositor/ScriptDragData.h"
#include "modules/compositor/ScriptTextInput.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

std::string dragText(const Module::ScriptDrag& drag) {
    std::ostringstream out;
    out << "actions " << drag.actions;
    for (const auto& [mimeType, bytes] : drag.payload) {
        out << " " << mimeType << ":" << bytes.size();
    }
    return out.str();
}

std::string dropTargetText(const Module::ScriptDropTarget& target) {
    std::ostringstream out;
    out << (target.clear ? "clear" : "set") << " actions " << target.actions;
    for (const std::string& mimeType : target.mimeTypes) {
        out << " " << mimeType;
    }
    return out.str();
}

std::string textInputText(const Module::ScriptTextInput& input) {
    const TeskTextInputState& s = input.state;
    std::ostringstream out;
    out << s.enabled << s.newFocus << " " << s.inputId << " " << s.contentHint << " "
        << s.contentPurpose << " " << (input.surroundingText ? *input.surroundingText : "-")
        << " " << s.cursor << " " << s.anchor << " " << s.hasCursorRectangle << " "
        << s.cursorRectangle.x << "," << s.cursorRectangle.y << "," << s.cursorRectangle.width
        << "," << s.cursorRectangle.height << " " << s.useCursorElement << " " << s.cursorElement
        << " " << s.changeCause;
    fuzzCheck(s.surroundingText == nullptr, "the record points at no script memory");
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptReaderRuntime runtime;
    FuzzedDataProvider input(data, size);
    runtime.readTwice(input,
                      {[](JSContext* ctx, JSValueConst value) {
                           return dragText(Module::readScriptDrag(ctx, value));
                       },
                       [](JSContext* ctx, JSValueConst value) {
                           return dropTargetText(Module::readDropTarget(ctx, value));
                       },
                       [](JSContext* ctx, JSValueConst value) {
                           return textInputText(Module::readScriptTextInput(ctx, value));
                       }});
    return 0;
}

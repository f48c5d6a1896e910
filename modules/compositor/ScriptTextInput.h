#pragma once

#include "compositor/tesk_compositor.h"

#include <quickjs.h>

#include <optional>
#include <string>

namespace Module {

// A text-input state read from a script's options. The record's
// surroundingText stays NULL: the text is kept here, and whoever hands the
// record on points it at this copy.
struct ScriptTextInput {
    TeskTextInputState state{};
    std::optional<std::string> surroundingText;
};

// Reads the options in their documented order (script thread). What the
// script's values throw passes on as qjs::exception; a primitive reads as {}.
ScriptTextInput readScriptTextInput(JSContext* ctx, JSValueConst options);

} // namespace Module

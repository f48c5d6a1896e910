#pragma once

// Readers of the scroll settings and input options scripts give elements and
// windows. They always return a complete record the C layer accepts; a bad
// value throws std::invalid_argument, a failure of the script engine
// qjs::exception with the engine's exception pending.

#include "native/tesk_ui.h"
#include "scripting/qjs/Value.h"

namespace Module::UserInterfaceInternal {

// A boolean (on or off with default settings) or an object of settings.
TeskUiScrollOptions parseScrollOptions(JSContext* ctx, JSValueConst value);

// An object of options; keys left out keep their defaults and are not marked
// in the record's fields.
TeskUiInputOptions parseInputOptions(JSContext* ctx, JSValueConst value);

} // namespace Module::UserInterfaceInternal

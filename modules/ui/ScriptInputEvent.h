#pragma once

#include "modules/ui/InputEventRecord.h"
#include "scripting/qjs/Value.h"

namespace Module::UserInterfaceInternal {

// The event object an input handler receives (script thread); groups a kind
// does not use are left out.
qjs::Value makeScriptInputEvent(JSContext* ctx, const InputEventRecord& event);

} // namespace Module::UserInterfaceInternal

#pragma once

#include "native/tesk_ui.h"

namespace Module::UserInterfaceInternal {

// The C layer's input callback for handlers installed from scripts: `user`
// is their callback context. Copies the event and calls the script function
// on the script thread while the context is still active.
void uiInputBridge(const VorelInputEvent* event, void* user);

} // namespace Module::UserInterfaceInternal

#pragma once

namespace Module::UserInterfaceInternal {

// The C layer's animation-end callback for callbacks installed from scripts:
// `user` is their callback context (or null). The script function is called
// with `time` on the script thread unless the context was disabled or given
// a new function since.
void uiAnimationEndBridge(void* user, double time);

} // namespace Module::UserInterfaceInternal

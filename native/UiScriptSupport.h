#pragma once

// C++ functions of the UI layer for the script modules, beside the exported
// C functions (process thread only, failing like them).

#include "native/tesk_ui.h"

#include <cstdint>
#include <memory>

namespace Vorel {

// The end of animation `index` calls callback(hold.get(), time). The
// animation keeps `hold` until its callback is replaced or cleared or the
// animation goes with its renderable; a call that fails drops it at once, so
// whatever the hold's last owner releases is never left behind. 1, or 0.
int setOnAnimationEndHeld(uint32_t window, int32_t element, int32_t index,
                          TeskUiAnimationEndCallback callback, std::shared_ptr<void> hold);

// A new handle of the element's renderable in the calling thread's
// renderable scope; 0 for an unknown window (no UI is made for it), an
// unknown element or a thread without a scope.
uint32_t registerElementRenderable(uint32_t window, int32_t element);

// Whether the window exists, for telling a call on a window that is gone
// from one on an element that is not of the kind asked for.
bool uiWindowExists(uint32_t window);

} // namespace Vorel

#pragma once

#include "compositor/Published.h"
#include "compositor/tesk_compositor.h"

// The C callbacks registered for window events: set from any thread (the
// compositor script module registers its own from the script thread), read
// whole on the main thread at every event.
namespace TeskGlobal {

struct TextInputRegistration {
    TeskTextInputCallback callback = nullptr;
    void* opaque = nullptr;
};

struct DragRegistration {
    TeskDragCallback callback = nullptr;
    void* opaque = nullptr;
};

Tesk::Published<TeskCompositorCallbacks>& compositorCallbacks();
Tesk::Published<TeskRawCallbacks>& rawCallbacks();
Tesk::Published<TextInputRegistration>& textInputCallback();
Tesk::Published<DragRegistration>& dragCallback();

} // namespace TeskGlobal

#pragma once

#include "app/ThreadScopes.h"
#include "native/RenderableRegistry.h"
#include "native/UiFrame.h"
#include "scene/Renderable.h"

#include <cstdint>
#include <memory>

// The frame around the body of every renderable C function that reads or
// changes a renderable: argument checks that need no renderable come before
// it; then the process thread is checked and the handle looked up in the
// calling thread's scope, the renderable held for the rest of the call. An
// unknown handle, a renderable of another kind and an exception give the
// failure value.
namespace Vorel::RenderableFrame {

// The renderable of the handle in the calling thread's scope; empty for none.
inline std::shared_ptr<Renderable> resolve(uint32_t handle) {
    return RenderableRegistry::instance().find(threadScopes().renderable, handle);
}

// body(Kind&) gives the result, for a handle whose renderable is a Kind.
template <typename Kind, typename Result, typename Body>
Result onRenderable(const char* function, uint32_t handle, Result failure, Body&& body) noexcept {
    return UiFrame::onOwnerThread(function, failure, [&](const UiCall&) -> Result {
        const std::shared_ptr<Renderable> held = resolve(handle);
        Kind* renderable = dynamic_cast<Kind*>(held.get());
        return renderable ? body(*renderable) : failure;
    });
}

// Changes the renderable with change(Kind&): 1, or 0.
template <typename Kind = Renderable, typename Change>
int change(const char* function, uint32_t handle, Change&& change) noexcept {
    return onRenderable<Kind>(function, handle, 0, [&](Kind& renderable) {
        change(renderable);
        return 1;
    });
}

// The same, and the renderable is prepared, so that its geometry is current on return.
template <typename Kind, typename Change>
int reshape(const char* function, uint32_t handle, Change&& change) noexcept {
    return RenderableFrame::change<Kind>(function, handle, [&](Kind& renderable) {
        change(renderable);
        renderable.prepare();
    });
}

// Writes what read(Renderable&) gives to a non-null out: 1, or 0.
template <typename Value, typename Read>
int read(const char* function, uint32_t handle, Value* out, Read&& read) noexcept {
    if (!out) {
        return 0;
    }
    return change(function, handle, [&](Renderable& renderable) { *out = read(renderable); });
}

} // namespace Vorel::RenderableFrame

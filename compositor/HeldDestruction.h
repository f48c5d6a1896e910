#pragma once

#include "compositor/Compositor.h"

#include <utility>

namespace Tesk {

// Wraps an event hook's body so that, while it runs, destroying a window (or
// every window) is only scheduled: the body may reach code that destroys the
// very window (and client or output) that is delivering the event. Events
// that come after a handler closed the compositor reach nobody.
template <typename Body>
auto holdingDestruction(Compositor& compositor, Body body) {
    return [&compositor, body = std::move(body)](const auto&... arguments) {
        using Result = decltype(body(arguments...));
        if (compositor.closing()) {
            return Result();
        }
        const Compositor::DeliveryScope scope(compositor);
        return body(arguments...);
    };
}

} // namespace Tesk

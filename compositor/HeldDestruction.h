#pragma once

#include "compositor/Compositor.h"

#include <utility>

namespace Tesk {

// Wraps an event hook's body so that, while it runs, destroying a window is
// only scheduled: the body may reach code that destroys the very window (and
// client or output) that is delivering the event.
template <typename Body>
auto holdingDestruction(Compositor& compositor, Body body) {
    return [&compositor, body = std::move(body)](const auto&... arguments) {
        const Compositor::DeliveryScope scope(compositor);
        return body(arguments...);
    };
}

} // namespace Tesk

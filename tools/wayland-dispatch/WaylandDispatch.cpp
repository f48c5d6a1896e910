/*
 * Pumps a Wayland connection with a time limit, using libwayland's prepare, flush, poll, read and
 * dispatch sequence. Each successful prepare must be matched by one read or cancel, or other
 * threads reading this display can block.
 */
#include "tools/wayland-dispatch/WaylandDispatch.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>

namespace TeskTest {

bool dispatchWithin(wl_display* display, std::chrono::milliseconds timeout) {
    // Preparing fails while events are still queued, so they are dispatched first.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    }
    // EAGAIN means the socket is full; the unsent requests stay buffered.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return false;
    }
    pollfd descriptor{.fd = wl_display_get_fd(display), .events = POLLIN, .revents = 0};
    if (poll(&descriptor, 1, static_cast<int>(timeout.count())) > 0) {
        if (wl_display_read_events(display) < 0)
            return false;
    } else {
        wl_display_cancel_read(display);
    }
    return wl_display_dispatch_pending(display) >= 0;
}

bool dispatchUntil(wl_display* display, const std::function<bool()>& done,
                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // Rounding up turns 0.4 ms left into a 1 ms wait instead of an early timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !dispatchWithin(display, left))
            return done();
    }
    return true;
}

} // namespace TeskTest

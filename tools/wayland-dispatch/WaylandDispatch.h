#pragma once

#include <chrono>
#include <functional>

struct wl_display;

namespace TeskTest {

// Waits up to timeout for events on the connection and dispatches whatever
// is queued; false when the connection broke (wl_display_get_error says why).
bool dispatchWithin(wl_display* display, std::chrono::milliseconds timeout);

// Dispatches until done() holds; false on timeout or a broken connection.
bool dispatchUntil(wl_display* display, const std::function<bool()>& done,
                   std::chrono::milliseconds timeout);

} // namespace TeskTest

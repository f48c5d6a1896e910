/*
 * Carries out title, app id, state and interactive requests on a window's Wayland toplevel. Each
 * entry point wraps its request in a lambda, and onToplevel finds the client and runs the lambda
 * inside the C API guard. For the title, app id and state requests, true means only that the
 * client was asked, while starting a move or resize also reports the client's own answer.
 */
#include "compositor/tesk_compositor.h"

#include "app/CApiGuard.h"
#include "compositor/CompositorService.h"
#include "platform/wayland/WaylandClient.h"

#include <string>

namespace {

// Runs the request on the window's toplevel; false when it has none.
template <typename Request>
bool onToplevel(uint32_t window, Request&& request) {
    return Tesk::guardCApi(false, [&] {
        WaylandClient* client = Tesk::toplevelClient(window);
        if (client == nullptr) {
            return false;
        }
        request(*client);
        return true;
    });
}

// Building a std::string from a null pointer is undefined, so null becomes empty text.
std::string textOrEmpty(const char* text) {
    return text ? std::string(text) : std::string();
}

} // namespace

bool tesk_set_window_title(uint32_t window, const char* title) {
    return onToplevel(window, [&](WaylandClient& client) { client.set_window_title(textOrEmpty(title)); });
}

bool tesk_set_window_app_id(uint32_t window, const char* appId) {
    return onToplevel(window, [&](WaylandClient& client) { client.set_window_app_id(textOrEmpty(appId)); });
}

bool tesk_set_window_maximized(uint32_t window, bool maximized) {
    return onToplevel(window, [&](WaylandClient& client) { client.set_maximized(maximized); });
}

bool tesk_set_window_fullscreen(uint32_t window, bool fullscreen) {
    return onToplevel(window, [&](WaylandClient& client) { client.set_fullscreen(fullscreen); });
}

bool tesk_minimize_window(uint32_t window) {
    return onToplevel(window, [](WaylandClient& client) { client.minimize(); });
}

bool tesk_start_window_move(uint32_t window) {
    // Stays false when no toplevel is found, because the lambda that sets it never runs.
    bool started = false;
    return onToplevel(window, [&](WaylandClient& client) { started = client.start_interactive_move(); }) &&
           started;
}

bool tesk_start_window_resize(uint32_t window, uint32_t edges) {
    bool started = false;
    return onToplevel(window,
                      [&](WaylandClient& client) { started = client.start_interactive_resize(edges); }) &&
           started;
}

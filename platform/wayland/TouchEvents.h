#pragma once

#include <wayland-client-protocol.h>

class WaylandSession;

// The wl_touch listener, with the session as data.
class TouchEvents {
public:
    static const wl_touch_listener listener;
    // Every touch point ends: the compositor cancelled them or the device went.
    static void cancelAll(WaylandSession& session);

private:
    static void down(void* data, wl_touch* touch, uint32_t serial, uint32_t time,
                     wl_surface* surface, int32_t id, wl_fixed_t x, wl_fixed_t y);
    static void up(void* data, wl_touch* touch, uint32_t serial, uint32_t time, int32_t id);
    static void motion(void* data, wl_touch* touch, uint32_t time, int32_t id, wl_fixed_t x,
                       wl_fixed_t y);
    static void frame(void* data, wl_touch* touch);
    static void cancel(void* data, wl_touch* touch);
    static void shape(void* data, wl_touch* touch, int32_t id, wl_fixed_t major, wl_fixed_t minor);
    static void orientation(void* data, wl_touch* touch, int32_t id, wl_fixed_t orientation);
};

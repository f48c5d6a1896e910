/*
 * Declares the static callbacks that libwayland runs for a keyboard's events; each gets back, as
 * data, the pointer registered with the listener.
 */
#pragma once

#include <wayland-client-protocol.h>

class WaylandSession;

// The wl_keyboard listener, with the session as data.
class KeyboardEvents {
public:
    static const wl_keyboard_listener listener;

private:
    // The fd arrives open and belongs to the client, which has to close it.
    static void keymap(void* data, wl_keyboard* keyboard, uint32_t format, int32_t fd, uint32_t size);
    static void enter(void* data, wl_keyboard* keyboard, uint32_t serial, wl_surface* surface,
                      wl_array* keys);
    static void leave(void* data, wl_keyboard* keyboard, uint32_t serial, wl_surface* surface);
    static void key(void* data, wl_keyboard* keyboard, uint32_t serial, uint32_t time, uint32_t key,
                    uint32_t state);
    static void modifiers(void* data, wl_keyboard* keyboard, uint32_t serial, uint32_t depressed,
                          uint32_t latched, uint32_t locked, uint32_t group);
    // A rate of 0 means keys do not repeat.
    static void repeatInfo(void* data, wl_keyboard* keyboard, int32_t rate, int32_t delay);
};

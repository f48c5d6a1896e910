/*
 * Declares the callbacks for wl_pointer events, static because libwayland calls them through a
 * table of plain C function pointers.
 */
#pragma once

#include <wayland-client-protocol.h>

class WaylandSession;

// The wl_pointer listener, with the session as data.
class PointerEvents {
public:
    // libwayland keeps a pointer to this table instead of copying it, so the table must live as
    // long as any wl_pointer using it.
    static const wl_pointer_listener listener;

private:
    // x and y are surface-local 24.8 fixed-point numbers: 384 means 1.5, so convert them before
    // use.
    static void enter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
                      wl_fixed_t x, wl_fixed_t y);
    static void leave(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface);
    static void motion(void* data, wl_pointer* pointer, uint32_t time, wl_fixed_t x, wl_fixed_t y);
    static void button(void* data, wl_pointer* pointer, uint32_t serial, uint32_t time,
                       uint32_t button, uint32_t state);
    static void axis(void* data, wl_pointer* pointer, uint32_t time, uint32_t axis, wl_fixed_t value);
    static void frame(void* data, wl_pointer* pointer);
    static void axisSource(void* data, wl_pointer* pointer, uint32_t source);
    static void axisStop(void* data, wl_pointer* pointer, uint32_t time, uint32_t axis);
    static void axisDiscrete(void* data, wl_pointer* pointer, uint32_t axis, int32_t discrete);
    static void axisValue120(void* data, wl_pointer* pointer, uint32_t axis, int32_t value120);
};

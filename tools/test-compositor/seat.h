#pragma once

#include "server.h"

/* The seat with pointer, keyboard and touch, driven by control commands. */
bool tc_seat_init(struct tc_server *server);
void tc_seat_finish(struct tc_server *server);

/* Keyboard focus; refused for anything but lock surfaces while locked. */
void tc_seat_focus_window(struct tc_server *server, struct tc_window *window);
void tc_seat_window_gone(struct tc_server *server, struct tc_window *window);
void tc_seat_lock_changed(struct tc_server *server);
struct tc_window *tc_seat_keyboard_window(struct tc_server *server);
struct tc_window *tc_seat_pointer_window(struct tc_server *server);

/* Positions are layout coordinates. */
void tc_seat_pointer_move(struct tc_server *server, double x, double y);
void tc_seat_pointer_button(struct tc_server *server, uint32_t button, bool pressed);
/* value120 (high-resolution wheel, 0 for none) goes to pointers of version 8
 * and up; false when the focused client has none. */
bool tc_seat_pointer_axis(struct tc_server *server, enum wlr_axis_orientation orientation,
                          double value, int32_t discrete, int32_t value120,
                          enum wlr_axis_source source);
void tc_seat_key(struct tc_server *server, uint32_t keycode, bool pressed);
void tc_seat_set_repeat(struct tc_server *server, int32_t rate, int32_t delay);
/* False when no surface is there (down) or the point is unknown. */
bool tc_seat_touch_down(struct tc_server *server, int32_t id, double x, double y);
bool tc_seat_touch_move(struct tc_server *server, int32_t id, double x, double y);
bool tc_seat_touch_up(struct tc_server *server, int32_t id);
void tc_seat_touch_cancel(struct tc_server *server);
/* Contact ellipse (surface units) and orientation (degrees) of a point, to
 * its client's touch devices of version 6 and up; false when the point is
 * unknown or its client has no such device. */
bool tc_seat_touch_shape(struct tc_server *server, int32_t id, double major, double minor);
bool tc_seat_touch_orientation(struct tc_server *server, int32_t id, double degrees);
/* The surface at a layout position, with surface-local coordinates. */
struct wlr_surface *tc_seat_surface_at(struct tc_server *server, double x, double y, double *sx,
                                       double *sy);

#pragma once

#include "control.h"

/* One handler per command word; each file holds one family. */
void tc_cmd_help(struct tc_request *request);
void tc_cmd_outputs(struct tc_request *request);
void tc_cmd_output(struct tc_request *request);
void tc_cmd_windows(struct tc_request *request);
void tc_cmd_window(struct tc_request *request);
void tc_cmd_client(struct tc_request *request);
void tc_cmd_configure(struct tc_request *request);
void tc_cmd_focus(struct tc_request *request);
void tc_cmd_lock(struct tc_request *request);
void tc_cmd_pointer(struct tc_request *request);
void tc_cmd_seat(struct tc_request *request);
void tc_cmd_key(struct tc_request *request);
void tc_cmd_touch(struct tc_request *request);
void tc_cmd_text(struct tc_request *request);
void tc_cmd_clipboard(struct tc_request *request);
void tc_cmd_primary(struct tc_request *request);
void tc_cmd_drag(struct tc_request *request);
void tc_cmd_pixel(struct tc_request *request);
void tc_cmd_region(struct tc_request *request);
void tc_cmd_png(struct tc_request *request);
void tc_cmd_wait(struct tc_request *request);

/* A window by selector: a number (its id), app_id=TEXT, title=TEXT,
 * namespace=TEXT, role=toplevel|layer|lock, or "focused". The first match
 * in creation order; NULL (without failing the request) when none. */
struct tc_window *tc_select_window(struct tc_request *request, const char *selector);
/* The same, failing the request when nothing matches. */
struct tc_window *tc_require_window(struct tc_request *request, const char *selector);
struct tc_output *tc_require_output(struct tc_request *request, const char *name);
/* Waits (up to 10 s) until the client on descriptor fd has read everything
 * sent to it, without reading what it sent; false when it does not. */
bool tc_client_took_all(struct wl_display *display, int fd);
/* Puts the fields of a window or an output. */
void tc_put_window(struct tc_request *request, struct tc_window *window);
void tc_put_output(struct tc_request *request, struct tc_output *output);

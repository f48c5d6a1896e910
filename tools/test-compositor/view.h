#pragma once

#include "server.h"

/* Every surface with a role the compositor shows, toplevels, layer and
 * lock surfaces alike, is a window with an id from 1. */
void tc_view_init(struct tc_server *server);
struct tc_window *tc_window_create(struct tc_server *server, enum tc_role role,
                                   struct wlr_surface *surface);
void tc_window_destroy(struct tc_window *window);
struct tc_window *tc_window_by_id(struct tc_server *server, uint32_t id);
/* The window whose surface tree holds this surface. */
struct tc_window *tc_window_of_surface(struct tc_server *server, struct wlr_surface *surface);
void tc_window_move(struct tc_window *window, int x, int y);
/* A removed output takes its toplevels to the first remaining output. */
void tc_view_output_destroyed(struct tc_output *output);
const char *tc_role_name(enum tc_role role);

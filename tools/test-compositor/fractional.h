#pragma once

#include "server.h"

/* wp_fractional_scale_manager_v1 on plain libwayland-server. */
void tc_fractional_init(struct tc_server *server);
/* Sends every surface whose outputs' highest scale changed its new
 * preferred scale (n/120). */
void tc_fractional_refresh(struct tc_server *server);
/* The highest scale among the outputs the surface is on, 1 when none. */
float tc_surface_scale(struct wlr_surface *surface);

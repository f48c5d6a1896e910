#pragma once

#include "server.h"

void tc_output_init(struct tc_server *server);
/* Adds a headless output; scale and position apply to it. NULL on failure. */
struct tc_output *tc_output_add(struct tc_server *server, int width, int height,
                                float scale, const int *position);
struct tc_output *tc_output_by_name(struct tc_server *server, const char *name);
struct tc_output *tc_output_first(struct tc_server *server);
struct tc_output *tc_output_at(struct tc_server *server, double x, double y);
/* The output's logical box in layout coordinates. */
struct wlr_box tc_output_box(struct tc_output *output);
bool tc_output_set_mode(struct tc_output *output, int width, int height, int refresh_mhz);
bool tc_output_set_scale(struct tc_output *output, float scale);
void tc_output_set_position(struct tc_output *output, int x, int y);
/* Covers every output with black while the session is locked. */
void tc_output_update_lock_cover(struct tc_server *server);
/* Refits the background rectangle and re-arranges layer surfaces. */
void tc_output_relayout(struct tc_output *output);

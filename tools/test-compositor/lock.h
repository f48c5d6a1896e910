#pragma once

#include "server.h"

/* ext_session_lock_manager_v1 on plain libwayland-server. */
void tc_lock_init(struct tc_server *server);
/* An output has shown a frame: "locked" is sent once every output has
 * shown one with the lock's cover. */
void tc_lock_frame_rendered(struct tc_server *server);
/* An output's size or scale changed: its lock surface is configured again. */
void tc_lock_output_changed(struct tc_output *output);
void tc_lock_output_destroyed(struct tc_output *output);
const char *tc_lock_state_name(enum tc_lock_state state);

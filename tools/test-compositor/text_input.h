#pragma once

#include "server.h"

/* text-input-v3: enter and leave follow the keyboard focus; tests send
 * commit, preedit and delete-surrounding to the focused, enabled input. */
void tc_text_input_init(struct tc_server *server);
void tc_text_input_focus_changed(struct tc_server *server);
/* The focused client's enabled text input, or NULL. */
struct wlr_text_input_v3 *tc_text_input_active(struct tc_server *server);

#pragma once

#include "server.h"

void tc_layer_init(struct tc_server *server);
/* Places the output's layer surfaces by anchor, margin and exclusive zone
 * and leaves what remains in output->usable. */
void tc_layer_arrange(struct tc_output *output);
/* Layer surfaces of a removed output are closed. */
void tc_layer_output_destroyed(struct tc_output *output);
const char *tc_layer_name(uint32_t layer);

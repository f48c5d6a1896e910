#pragma once

#include "server.h"

void tc_drag_init(struct tc_server *server);
void tc_drag_finish(struct tc_server *server);
/* Starts a pointer drag carrying text under the MIME types, as though
 * dragged in from outside every window. A pointer button must be held:
 * releasing it drops. NULL on success, else the reason. */
const char *tc_drag_start(struct tc_server *server, const char *text,
                          const char *const *mime_types, int count);

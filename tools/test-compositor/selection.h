#pragma once

#include "server.h"

enum tc_selection { TC_CLIPBOARD, TC_PRIMARY };

/* Offers text under the given MIME types as the compositor's own
 * selection. */
bool tc_selection_set(struct tc_server *server, enum tc_selection which, const char *text,
                      const char *const *mime_types, int count);
void tc_selection_clear(struct tc_server *server, enum tc_selection which);
/* The current selection's MIME types; NULL when there is no selection. */
struct wl_array *tc_selection_types(struct tc_server *server, enum tc_selection which);
/* Writes text into fd (taken) as its reader drains it, then closes it. */
void tc_write_text_to(struct tc_server *server, const char *text, int fd);
/* Asks the selection's owner to write one MIME type into fd (taken). */
bool tc_selection_send(struct tc_server *server, enum tc_selection which, const char *mime_type,
                       int fd);

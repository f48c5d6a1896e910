#pragma once

#include "server.h"

/* zwlr_screencopy_manager_v1 in place of wlroots' own, describing every
 * frame with a dmabuf buffer only and no shared-memory one, so a client
 * must give up at buffer_done; copies fail. */
void tc_screencopy_dmabuf_init(struct tc_server *server);

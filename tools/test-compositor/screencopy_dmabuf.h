#pragma once

#include "server.h"

/* zwlr_screencopy_manager_v1 in place of wlroots' own: describing frames
 * the way a faulty compositor might, or answering copies from the scene's
 * picture with the cursor drawn on request. */
enum tc_screencopy_fake {
    /* Every frame is described with a dmabuf buffer only and no
     * shared-memory one, so a client must give up at buffer_done; copies
     * fail. */
    TC_SCREENCOPY_DMABUF_ONLY,
    /* A shared-memory buffer of the output's size is described; a copy is
     * answered by a second description of twice the size, then ready. */
    TC_SCREENCOPY_REDESCRIBED,
    /* A shared-memory buffer of the output's size is described; a copy is
     * the output's picture as the pixel commands read it, with the pointer's
     * cursor when the client asked for it, ready at once. */
    TC_SCREENCOPY_PICTURE,
};

void tc_screencopy_fake_init(struct tc_server *server, enum tc_screencopy_fake fake);

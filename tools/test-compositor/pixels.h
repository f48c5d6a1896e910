#pragma once

#include "server.h"

/* An output's picture as 0xXXRRGGBB words, rows top first, in the output's
 * buffer pixels. */
struct tc_picture {
    int width, height;
    uint32_t *pixels;
};

/* Renders the output's scene (and the cursor on request) into its next
 * buffer, reads it back and drops the buffer: nothing is committed. */
bool tc_picture_read(struct tc_output *output, bool with_cursor, struct tc_picture *picture);
void tc_picture_free(struct tc_picture *picture);
bool tc_picture_write_png(const struct tc_picture *picture, const char *path);

#pragma once

#include <stdbool.h>

struct tc_options {
    int width, height;
    float scale;
    int refresh_mhz;
    float background[4];
    const char *control_path; /* NULL: $XDG_RUNTIME_DIR/tesk-compositor-<display> */
    const char *without;      /* comma-separated global interface names */
    bool exit_with_stdin;
    bool screencopy_dmabuf_only; /* frames describe no shared-memory buffer */
    bool screencopy_redescribed; /* a copy is answered by a larger description */
    bool screencopy_picture;     /* copies come from the picture, cursor on request */
    char **command; /* run with the display, then stop; NULL for none */
};

/* Reads the command line; false after printing the reason. */
bool tc_options_parse(int argc, char **argv, struct tc_options *options);

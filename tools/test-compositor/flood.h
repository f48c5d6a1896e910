#pragma once

#include <stdbool.h>
#include <stdint.h>

struct tc_server;

/* Pointer motion at a high rate for a while, as a gaming mouse reports it,
 * with the left button pressed and released every few motions: what a
 * client must keep up with however busy it is. */
struct tc_flood_settings {
    long hz;
    long ms;
    double x, y, width, height; /* the box the motions sweep */
    long press_every;           /* 0: no presses */
};

struct tc_flood_state {
    bool active;
    long motions, presses, releases;
    double last_x, last_y;
};

/* Starts a flood; false when one is running. */
bool tc_flood_start(struct tc_server *server, const struct tc_flood_settings *settings);
struct tc_flood_state tc_flood_state(void);

/*
 * Sends a timed stream of pointer motions, with optional left button toggles, from the event loop.
 * tc_flood_start stores the settings and arms a timer; tick works out by the clock how many
 * motions are due, sends the missing ones and rearms until the total is reached, when finish
 * clears up. The state is one static struct, so one flood runs at a time and its counters stay
 * readable afterwards.
 */
#include "flood.h"

#include "seat.h"
#include "server.h"

#include <linux/input-event-codes.h>

static struct {
    struct tc_server *server;
    struct tc_flood_settings settings;
    struct tc_flood_state state;
    struct wl_event_source *timer;
    double started_ms;
    bool pressed;
} flood;

static void set_button(bool pressed) {
    tc_seat_pointer_button(flood.server, BTN_LEFT, pressed);
    flood.pressed = pressed;
    if (pressed)
        ++flood.state.presses;
    else
        ++flood.state.releases;
}

/* Motion N sweeps the box row by row, a logical unit apart. */
static void send_motion(long n) {
    /* In a box 3 wide and 2 high, motion 4 lands on column 1, row 1, and motion 6 is back at the
       origin. */
    const long columns = (long)flood.settings.width;
    const long rows = (long)flood.settings.height;
    const double x = flood.settings.x + (double)(n % columns);
    const double y = flood.settings.y + (double)((n / columns) % rows);
    tc_seat_pointer_move(flood.server, x, y);
    flood.state.last_x = x;
    flood.state.last_y = y;
    ++flood.state.motions;
    /* With press_every 4, motion 3 presses and motion 7 releases. */
    if (flood.settings.press_every > 0 && (n + 1) % flood.settings.press_every == 0)
        set_button(!flood.pressed);
}

static void finish(void) {
    /* An odd number of toggles leaves the button down. */
    if (flood.pressed)
        set_button(false);
    wl_event_source_remove(flood.timer);
    flood.timer = NULL;
    flood.state.active = false;
    tc_server_changed(flood.server);
}

/* Every millisecond (or as soon as the loop comes back to it) the motions
 * that are due go out, so the rate holds on average. */
static int tick(void *data) {
    (void)data;
    /* At 1000 Hz for 50 ms the total is 50; a first tick 7.5 ms in sends 7 at once. */
    const long total = flood.settings.hz * flood.settings.ms / 1000;
    long due = (long)((tc_monotonic_ms() - flood.started_ms) * (double)flood.settings.hz / 1000.0);
    if (due > total)
        due = total;
    while (flood.state.motions < due)
        send_motion(flood.state.motions);
    if (flood.state.motions >= total)
        finish();
    else
        wl_event_source_timer_update(flood.timer, 1);
    return 0;
}

bool tc_flood_start(struct tc_server *server, const struct tc_flood_settings *settings) {
    if (flood.state.active)
        return false;
    flood.server = server;
    flood.settings = *settings;
    flood.state = (struct tc_flood_state){.active = true};
    flood.pressed = false;
    flood.started_ms = tc_monotonic_ms();
    flood.timer = wl_event_loop_add_timer(server->loop, tick, NULL);
    wl_event_source_timer_update(flood.timer, 1);
    return true;
}

struct tc_flood_state tc_flood_state(void) {
    return flood.state;
}

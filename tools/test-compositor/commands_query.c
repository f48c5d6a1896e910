/* windows; window SEL [move X Y | focus | close | frames]; focus; lock */
#include "commands.h"

#include "fractional.h"
#include "layer.h"
#include "lock.h"
#include "seat.h"
#include "view.h"

#include <stdio.h>
#include <string.h>

/* Reports on windows, input focus and the session lock, and lets a request move, focus or close a
   window. A window is found by its selector, and the next word picks the action; without one, its
   fields are written out. Which fields appear depends on the window's role and on whether it has a
   toplevel or a layer surface. Most answers just read server state, but asking for frame figures
   also restarts their measurement. */
static void put_layer_fields(struct tc_request *request, struct wlr_layer_surface_v1 *layer) {
    const struct wlr_layer_surface_v1_state *state = &layer->current;
    tc_put_text(request, "namespace", layer->namespace);
    tc_put_text(request, "layer", tc_layer_name(state->layer));
    tc_put_int(request, "anchor", state->anchor);
    tc_put_int(request, "exclusive_zone", state->exclusive_zone);
    tc_put_int(request, "margin_top", state->margin.top);
    tc_put_int(request, "margin_right", state->margin.right);
    tc_put_int(request, "margin_bottom", state->margin.bottom);
    tc_put_int(request, "margin_left", state->margin.left);
    tc_put_int(request, "keyboard_interactivity", state->keyboard_interactive);
}

void tc_put_window(struct tc_request *request, struct tc_window *window) {
    struct wlr_surface *surface = window->surface;
    tc_put_int(request, "id", window->id);
    tc_put_text(request, "role", tc_role_name(window->role));
    /* The app_id and title fields are left out for windows without a toplevel, whereas an unset
       output below still gets its field, with empty text. */
    if (window->toplevel) {
        tc_put_text(request, "app_id", window->toplevel->app_id);
        tc_put_text(request, "title", window->toplevel->title);
    }
    if (window->layer)
        put_layer_fields(request, window->layer);
    tc_put_text(request, "output", window->output ? window->output->wlr_output->name : "");
    tc_put_int(request, "x", window->x);
    tc_put_int(request, "y", window->y);
    /* This size is that of the surface's committed state, in surface coordinates, so it can differ
       from the buffer's pixel size when buffer_scale is above 1. */
    tc_put_int(request, "width", surface->current.width);
    tc_put_int(request, "height", surface->current.height);
    tc_put_int(request, "buffer_scale", surface->current.scale);
    tc_put_double(request, "scale", tc_surface_scale(surface));
    tc_put_int(request, "mapped", window->mapped);
    tc_put_int(request, "focused", tc_seat_keyboard_window(request->server) == window);
    if (window->role == TC_ROLE_LOCK)
        tc_put_text(request, "lock", tc_lock_state_name(request->server->lock_state));
}

/* The span's length, its frames and its longest time without one, the time
 * since its last frame included; a new span begins. */
static void put_frames(struct tc_request *request, struct tc_window *window) {
    struct tc_frame_span *frames = &window->frames;
    const double now = tc_monotonic_ms();
    /* The gap still running counts as well, or a window that stopped drawing would look smooth.
       With the last frame at 1800, a longest gap of 50 and now at 2000, the tail of 200 is
       reported. */
    const double tail = now - frames->last_ms;
    tc_put_double(request, "span_ms", now - frames->since_ms);
    tc_put_int(request, "count", frames->count);
    /* The assignment after this zeroes count and longest_ms and starts both times at now, so a
       second query right away reports a span near 0 with no frames. */
    tc_put_double(request, "longest_ms", tail > frames->longest_ms ? tail : frames->longest_ms);
    *frames = (struct tc_frame_span){.since_ms = now, .last_ms = now};
}

void tc_cmd_windows(struct tc_request *request) {
    if (!tc_arg_count(request, 1, 1))
        return;
    struct tc_window *window;
    wl_list_for_each(window, &request->server->windows, link) {
        /* An unsigned 32-bit id takes at most 10 digits and the terminator, so 16 bytes hold it. */
        char id[16];
        snprintf(id, sizeof id, "%u", window->id);
        tc_put_word(request, id);
    }
}

/* A toplevel is merely asked to close, and its client decides when or whether it does, so the
   window may still be listed afterwards. A layer surface is destroyed from the server's side at
   once. A window with neither is left as it is. */
static void close_window(struct tc_window *window) {
    if (window->toplevel)
        wlr_xdg_toplevel_send_close(window->toplevel->base);
    else if (window->layer)
        wlr_layer_surface_v1_destroy(window->layer);
}

void tc_cmd_window(struct tc_request *request) {
    if (!tc_arg_count(request, 2, 5))
        return;
    struct tc_window *window = tc_require_window(request, tc_arg(request, 1));
    if (!window)
        return;
    const char *action = tc_arg(request, 2);
    if (!action) {
        tc_put_window(request, window);
    } else if (strcmp(action, "move") == 0) {
        long x = 0, y = 0;
        /* Coordinates may be negative. They are parsed before the role is looked at, so a
           malformed number is refused for any window. */
        if (tc_arg_count(request, 5, 5) && tc_arg_int(request, 3, -100000, 100000, &x) &&
            tc_arg_int(request, 4, -100000, 100000, &y)) {
            if (window->role == TC_ROLE_TOPLEVEL)
                tc_window_move(window, (int)x, (int)y);
            else
                tc_fail(request, "only toplevels move; layer and lock surfaces are arranged");
        }
    } else if (strcmp(action, "focus") == 0 && tc_arg_count(request, 3, 3)) {
        tc_seat_focus_window(request->server, window);
        /* The seat is asked again after the focus call, since success means that the keyboard
           really is on this window. Otherwise the request fails instead of reporting a focus that
           did not happen. */
        if (tc_seat_keyboard_window(request->server) != window)
            tc_fail(request, "the window cannot take the keyboard now");
    } else if (strcmp(action, "close") == 0 && tc_arg_count(request, 3, 3)) {
        close_window(window);
    } else if (strcmp(action, "frames") == 0 && tc_arg_count(request, 3, 3)) {
        /* Frame spans are reported for toplevels alone, and the span of another window is neither
           read nor reset. */
        if (window->role == TC_ROLE_TOPLEVEL)
            put_frames(request, window);
        else
            tc_fail(request, "only toplevels count their frames");
    } else {
        tc_fail(request, "window: unknown action %s (move, focus, close, frames)", action);
    }
}

void tc_cmd_focus(struct tc_request *request) {
    if (!tc_arg_count(request, 1, 1))
        return;
    struct tc_window *keyboard = tc_seat_keyboard_window(request->server);
    struct tc_window *pointer = tc_seat_pointer_window(request->server);
    /* An id of 0 stands for no window, so both fields are present in each answer. Keyboard and
       pointer are looked up separately and may name different windows. */
    tc_put_int(request, "keyboard", keyboard ? keyboard->id : 0);
    tc_put_int(request, "pointer", pointer ? pointer->id : 0);
}

void tc_cmd_lock(struct tc_request *request) {
    if (!tc_arg_count(request, 1, 1))
        return;
    struct tc_server *server = request->server;
    int surfaces = 0;
    struct tc_window *window;
    wl_list_for_each(window, &server->windows, link) {
        /* Lock surfaces that exist but are not mapped are left out of the count, so it can be used
           to tell when they have appeared. */
        if (window->role == TC_ROLE_LOCK && window->mapped)
            ++surfaces;
    }
    tc_put_text(request, "state", tc_lock_state_name(server->lock_state));
    /* This is 1 while the server holds a lock object and 0 otherwise. It is reported beside the
       state because the two are stored separately. */
    tc_put_int(request, "locker", server->lock != NULL);
    tc_put_int(request, "surfaces", surfaces);
}

/*
 * Places layer shell surfaces on their outputs and works out the usable area their exclusive zones
 * leave. handle_new_layer_surface wraps each surface in a tc_window, and that window's commit,
 * unmap and destroy listeners lead to tc_layer_arrange. It starts from the whole output box and
 * runs two passes, in which arrange_one computes a box, configures the client when needed and lets
 * reserve_zone shrink the area for those that follow. Arranging can destroy a surface and so
 * re-enter itself, which is why the closing flag and the order of steps matter. A window's output
 * becomes NULL when its output goes away.
 */
#include "layer.h"

#include "output.h"
#include "seat.h"
#include "view.h"

#include <limits.h>
#include <stdint.h>

/* Indexed by the protocol's layer value. */
static const enum tc_stack stack_of_layer[] = {
    [ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND] = TC_STACK_BACKGROUND,
    [ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM] = TC_STACK_BOTTOM,
    [ZWLR_LAYER_SHELL_V1_LAYER_TOP] = TC_STACK_TOP,
    [ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY] = TC_STACK_OVERLAY,
};

const char *tc_layer_name(uint32_t layer) {
    static const char *const names[] = {"background", "bottom", "top", "overlay"};
    return layer < 4 ? names[layer] : "unknown";
}

/* The same bits as the protocol's anchor field, so state->anchor can be tested against them
   directly. */
enum { ANCHOR_TOP = 1, ANCHOR_BOTTOM = 2, ANCHOR_LEFT = 4, ANCHOR_RIGHT = 8 };

/* Placement runs in 64 bits: a client may send any 32-bit size, margin or
 * zone, and their sums must not overflow. Margins travel as int32. */
static int64_t margin_of(uint32_t margin) {
    /* The field is unsigned but carries a signed number: 4294967286 means -10. */
    return (int32_t)margin;
}

static int clamp_int(int64_t value) {
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : (int)value;
}

/* One axis: position and size from the two anchors of that axis. Both
 * anchors stretch a surface without a size and centre one with a size. */
static void place_axis(bool anchored_start, bool anchored_end, int bounds_start, int bounds_size,
                       uint32_t margin_start, uint32_t margin_end, int64_t *position,
                       int64_t *size) {
    /* With bounds from 0 to 1920, margins 10 and 30 and both anchors set, the inner size is 1880.
       Size 0 becomes 1880 at position 10; size 880 is centred at 10 + 500 = 510. Without anchors
       the margins are ignored. */
    const int64_t inner_start = bounds_start + margin_of(margin_start);
    const int64_t inner_size = bounds_size - margin_of(margin_start) - margin_of(margin_end);
    if (anchored_start && anchored_end) {
        if (*size == 0)
            *size = inner_size;
        *position = inner_start + (inner_size - *size) / 2;
    } else if (anchored_start) {
        *position = inner_start;
    } else if (anchored_end) {
        *position = bounds_start + (int64_t)bounds_size - *size - margin_of(margin_end);
    } else {
        *position = bounds_start + ((int64_t)bounds_size - *size) / 2;
    }
}

/* Moves one edge of the usable area inwards by taken: at most what is
 * left, and never outwards (a negative margin gives nothing back). */
static void take_from(int *start, int *size, int64_t taken, bool from_start) {
    /* With 100 left, a request for 130 takes 100, so *size stops at 0 and the cast to int loses
       nothing. */
    const int kept = taken < 0 ? 0 : taken > *size ? *size : (int)taken;
    if (from_start)
        *start += kept;
    *size -= kept;
}

/* The edge an exclusive zone applies to: anchored to it alone, or to it and
 * both neighbouring edges. */
static void reserve_zone(const struct wlr_layer_surface_v1_state *state, struct wlr_box *usable) {
    /* A bar anchored top, left and right with zone 30 and top margin 5 takes 35 from the top.
       Other combinations, such as a corner, two opposite edges alone or all four edges, match no
       branch and reserve nothing. */
    const uint32_t a = state->anchor;
    const int64_t zone = state->exclusive_zone;
    const uint32_t horizontal = ANCHOR_LEFT | ANCHOR_RIGHT;
    const uint32_t vertical = ANCHOR_TOP | ANCHOR_BOTTOM;
    if (a == ANCHOR_TOP || a == (ANCHOR_TOP | horizontal))
        take_from(&usable->y, &usable->height, zone + margin_of(state->margin.top), true);
    else if (a == ANCHOR_BOTTOM || a == (ANCHOR_BOTTOM | horizontal))
        take_from(&usable->y, &usable->height, zone + margin_of(state->margin.bottom), false);
    else if (a == ANCHOR_LEFT || a == (ANCHOR_LEFT | vertical))
        take_from(&usable->x, &usable->width, zone + margin_of(state->margin.left), true);
    else if (a == ANCHOR_RIGHT || a == (ANCHOR_RIGHT | vertical))
        take_from(&usable->x, &usable->width, zone + margin_of(state->margin.right), false);
}

static void arrange_one(struct tc_window *window, const struct wlr_box *full,
                        struct wlr_box *usable) {
    struct wlr_layer_surface_v1 *layer = window->layer;
    const struct wlr_layer_surface_v1_state *state = &layer->current;
    /* A zone of -1 asks to ignore other surfaces' zones, so it is placed against the whole output;
       the others get what is left so far. */
    const struct wlr_box bounds = state->exclusive_zone == -1 ? *full : *usable;
    int64_t x = 0, y = 0;
    int64_t width = state->desired_width;
    int64_t height = state->desired_height;
    place_axis(state->anchor & ANCHOR_LEFT, state->anchor & ANCHOR_RIGHT, bounds.x, bounds.width,
               state->margin.left, state->margin.right, &x, &width);
    place_axis(state->anchor & ANCHOR_TOP, state->anchor & ANCHOR_BOTTOM, bounds.y,
               bounds.height, state->margin.top, state->margin.bottom, &y, &height);
    /* Margins can use up the space: bounds of 100 with margins 60 and 60 stretch to -20. The upper
       limit keeps the casts to int below exact. */
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) {
        /* Closing unmaps it, which arranges the output again. */
        window->closing = true;
        /* closing must be set before this call: destroying a mapped surface runs handle_unmap,
           which arranges the output while the window is still listed, and that nested pass would
           otherwise come back here for the same surface. The layer is gone afterwards, hence the
           return. */
        wlr_layer_surface_v1_destroy(layer);
        return;
    }
    window->x = clamp_int(x);
    window->y = clamp_int(y);
    wlr_scene_node_set_position(window->node, window->x, window->y);
    /* A change of position alone needs no configure, since only the compositor knows where the
       surface is. The first one is sent whatever the size, because the client has to wait for it
       before attaching a buffer. */
    if (!window->configure_sent || width != window->configured_width ||
        height != window->configured_height) {
        window->configure_sent = true;
        window->configured_width = (int)width;
        window->configured_height = (int)height;
        wlr_layer_surface_v1_configure(layer, (uint32_t)width, (uint32_t)height);
    }
    if (state->exclusive_zone > 0)
        reserve_zone(state, usable);
}

/* Exclusive surfaces first (top layers first), so the rest are placed in
 * what the zones leave. */
static void arrange_pass(struct tc_output *output, bool exclusive, const struct wlr_box *full,
                         struct wlr_box *usable) {
    /* Within one layer the list order decides: two top bars with zone 30 and no margins land at 0
       and 30. */
    for (int layer = ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY; layer >= 0; --layer) {
        struct tc_window *window, *next;
        /* The _safe walk is needed because arrange_one can destroy the window it is given. */
        wl_list_for_each_safe(window, next, &output->server->windows, link) {
            if (window->role != TC_ROLE_LAYER || window->output != output || window->closing ||
                !window->layer->added || window->layer->current.layer != (uint32_t)layer)
                continue;
            /* Zones of 0 and -1 both belong to the second pass. */
            if ((window->layer->current.exclusive_zone > 0) == exclusive)
                arrange_one(window, full, usable);
        }
    }
}

void tc_layer_arrange(struct tc_output *output) {
    const struct wlr_box full = tc_output_box(output);
    struct wlr_box usable = full;
    /* Only this pass shrinks usable; the second just reads it, so the order of non-exclusive
       surfaces does not affect their boxes. */
    arrange_pass(output, true, &full, &usable);
    arrange_pass(output, false, &full, &usable);
    output->usable = usable;
}

static void handle_commit(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_window *window = wl_container_of(listener, window, commit);
    /* Kept aside because arranging may destroy the window before tc_server_changed is called. */
    struct tc_server *server = window->server;
    struct wlr_layer_surface_v1 *layer = window->layer;
    if (!window->output)
        return;
    /* committed flags the fields this commit changed. The layer bit moves the node to its new
       stack; a commit that changed no field, such as a plain new buffer, skips arranging once the
       first configure is out. */
    if (layer->current.committed & WLR_LAYER_SURFACE_V1_STATE_LAYER)
        wlr_scene_node_reparent(window->node,
                                window->server->stack[stack_of_layer[layer->current.layer]]);
    /* Arranging can close this very surface (no usable size). */
    if (layer->current.committed || !window->configure_sent)
        tc_layer_arrange(window->output);
    tc_server_changed(server);
}

static void handle_map(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_window *window = wl_container_of(listener, window, map);
    window->mapped = true;
    /* Any nonzero interactivity takes the focus on mapping; the modes are not told apart. */
    if (window->layer->current.keyboard_interactive)
        tc_seat_focus_window(window->server, window);
    tc_server_changed(window->server);
}

static void handle_unmap(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_window *window = wl_container_of(listener, window, unmap);
    window->mapped = false;
    tc_seat_window_gone(window->server, window);
    if (window->output)
        tc_layer_arrange(window->output);
}

static void handle_destroy(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_window *window = wl_container_of(listener, window, destroy);
    /* Read before tc_window_destroy, after which the window must not be used. Arranging comes
       last, so the remaining surfaces can take over the space. */
    struct tc_output *output = window->output;
    tc_window_destroy(window);
    if (output)
        tc_layer_arrange(output);
}

static void handle_new_layer_surface(struct wl_listener *listener, void *data) {
    struct tc_server *server = wl_container_of(listener, server, new_layer_surface);
    struct wlr_layer_surface_v1 *layer = data;
    struct tc_output *output = NULL;
    /* An output named by the client must be one of ours, or the surface is closed; without a name
       it goes to the first output, if there is one. */
    if (layer->output) {
        struct tc_output *candidate;
        wl_list_for_each(candidate, &server->outputs, link) {
            if (candidate->wlr_output == layer->output)
                output = candidate;
        }
    } else {
        output = tc_output_first(server);
    }
    if (!output) {
        wlr_layer_surface_v1_destroy(layer);
        return;
    }
    /* Fills in the choice for a client that left it open; wlroots expects the compositor to set
       it. */
    layer->output = output->wlr_output;
    struct tc_window *window = tc_window_create(server, TC_ROLE_LAYER, layer->surface);
    if (!window) {
        wlr_layer_surface_v1_destroy(layer);
        return;
    }
    window->layer = layer;
    window->output = output;
    /* Starts in the stack of the layer first requested; handle_commit moves the node if that
       changes. */
    window->node = wlr_scene_subsurface_tree_create(
        server->stack[stack_of_layer[layer->pending.layer]], layer->surface);
    window->node->data = window;
    window->map.notify = handle_map;
    wl_signal_add(&layer->events.map, &window->map);
    window->unmap.notify = handle_unmap;
    wl_signal_add(&layer->events.unmap, &window->unmap);
    window->destroy.notify = handle_destroy;
    wl_signal_add(&layer->events.destroy, &window->destroy);
    /* Commits are signalled by the wlr_surface, unlike the three events above, which come from the
       layer surface. */
    window->commit.notify = handle_commit;
    wl_signal_add(&layer->surface->events.commit, &window->commit);
}

void tc_layer_init(struct tc_server *server) {
    server->layer_shell = wlr_layer_shell_v1_create(server->display);
    server->new_layer_surface.notify = handle_new_layer_surface;
    wl_signal_add(&server->layer_shell->events.new_surface, &server->new_layer_surface);
}

void tc_layer_output_destroyed(struct tc_output *output) {
    struct tc_window *window, *next;
    wl_list_for_each_safe(window, next, &output->server->windows, link) {
        if (window->role == TC_ROLE_LAYER && window->output == output) {
            /* Cleared before the destroy so that handle_unmap and handle_destroy do not arrange an
               output that is going away. */
            window->output = NULL;
            wlr_layer_surface_v1_destroy(window->layer);
        }
    }
}

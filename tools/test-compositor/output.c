/*
 * Keeps a tc_output for each wlroots output and holds its layout place, background, lock cover and
 * surfaces in step. tc_output_add passes scale and position through the server's pending_output
 * fields to handle_new_output, which wlroots calls before the add returns. Changes of mode, scale
 * or position end in tc_output_relayout, which resizes the rectangles and lets the layer and lock
 * code follow. The frame handler renders only when something changed and tells the lock code when
 * an output has shown its first frame since the covers changed. tc_output_init has to run before
 * the first output is added.
 */
#include "output.h"

#include "layer.h"
#include "lock.h"
#include "view.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wlr/backend/headless.h>
#include <wlr/types/wlr_output_damage.h>

static const float lock_black[4] = {0.0f, 0.0f, 0.0f, 1.0f};

/* Returns a copy, as the pointer belongs to the layout. An output that is not in the layout gives
   an all-zero box. */
struct wlr_box tc_output_box(struct tc_output *output) {
    struct wlr_box box = {0};
    struct wlr_box *layout_box =
        wlr_output_layout_get_box(output->server->layout, output->wlr_output);
    if (layout_box)
        box = *layout_box;
    return box;
}

void tc_output_relayout(struct tc_output *output) {
    const struct wlr_box box = tc_output_box(output);
    wlr_scene_node_set_position(&output->background->node, box.x, box.y);
    /* The layout box is in logical pixels: a 1280x720 mode at scale 2 gives rectangles of 640x360. */
    wlr_scene_rect_set_size(output->background, box.width, box.height);
    wlr_scene_node_set_position(&output->lock_cover->node, box.x, box.y);
    wlr_scene_rect_set_size(output->lock_cover, box.width, box.height);
    tc_layer_arrange(output);
    tc_lock_output_changed(output);
    tc_server_changed(output->server);
}

void tc_output_update_lock_cover(struct tc_server *server) {
    /* The lock layer holds the covers and the lock surfaces; those the
     * locker has not destroyed yet stay out of sight once unlocked. */
    wlr_scene_node_set_enabled(server->stack[TC_STACK_LOCK], server->lock_state != TC_UNLOCKED);
    struct tc_output *output;
    wl_list_for_each(output, &server->outputs, link) {
        /* Earlier frames say nothing about the new cover, so each output has to render again.
           Scheduling a frame also marks the output as needing one, which gets an otherwise idle
           output past the check in handle_frame. */
        output->lock_frame_rendered = false;
        wlr_output_schedule_frame(output->wlr_output);
    }
}

static void handle_frame(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_output *output = wl_container_of(listener, output, frame);
    /* A frozen output neither renders nor sends frame callbacks, and while it still owes its first
       covered frame it also holds back the "locked" event. */
    if (output->frozen)
        return;
    /* Headless outputs send frames at their refresh rate whether or not
     * anything changed; an idle output is not even asked for a buffer. */
    const bool changed = output->wlr_output->needs_frame ||
                         pixman_region32_not_empty(&output->scene_output->damage->current);
    /* A failed commit leaves lock_frame_rendered false, so a later frame tries again. */
    if (changed && wlr_scene_output_commit(output->scene_output) &&
        !output->lock_frame_rendered) {
        output->lock_frame_rendered = true;
        tc_lock_frame_rendered(output->server);
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    /* Sent even when nothing was drawn: clients waiting for a frame callback would otherwise stall
       on an idle output. */
    wlr_scene_output_send_frame_done(output->scene_output, &now);
}

static void handle_destroy(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_output *output = wl_container_of(listener, output, destroy);
    /* Read out now because output is freed before the last two calls need the server. */
    struct tc_server *server = output->server;
    /* Out of the list and the layout first, so nothing is placed on it. */
    wl_list_remove(&output->link);
    wlr_output_layout_remove(server->layout, output->wlr_output);
    tc_layer_output_destroyed(output);
    tc_view_output_destroyed(output);
    tc_lock_output_destroyed(output);
    wl_list_remove(&output->frame.link);
    wl_list_remove(&output->destroy.link);
    wlr_scene_node_destroy(&output->background->node);
    wlr_scene_node_destroy(&output->lock_cover->node);
    free(output);
    /* The last output going may be what a lock was waiting for. */
    tc_lock_frame_rendered(server);
    tc_server_changed(server);
}

/* Where a new output goes when no position is asked: right of the others. */
static int right_edge(struct tc_server *server, struct wlr_output *added) {
    int edge = 0;
    struct tc_output *output;
    wl_list_for_each(output, &server->outputs, link) {
        const struct wlr_box box = tc_output_box(output);
        if (output->wlr_output != added && box.x + box.width > edge)
            edge = box.x + box.width;
    }
    return edge;
}

static void handle_new_output(struct wl_listener *listener, void *data) {
    struct tc_server *server = wl_container_of(listener, server, new_output);
    struct wlr_output *wlr_output = data;
    wlr_output_init_render(wlr_output, server->allocator, server->renderer);
    wlr_output_set_scale(wlr_output, server->pending_output_scale);
    wlr_output_enable(wlr_output, true);
    /* Returning without a tc_output is how failure is reported: tc_output_add finds none in the
       list and destroys the wlr_output. */
    if (!wlr_output_commit(wlr_output))
        return;

    struct tc_output *output = calloc(1, sizeof *output);
    if (!output)
        return;
    output->server = server;
    output->wlr_output = wlr_output;
    output->frame.notify = handle_frame;
    wl_signal_add(&wlr_output->events.frame, &output->frame);
    output->destroy.notify = handle_destroy;
    wl_signal_add(&wlr_output->events.destroy, &output->destroy);
    /* Inserting before the list head appends, so tc_output_first gives the oldest output still
       present. */
    wl_list_insert(server->outputs.prev, &output->link);

    /* Always a fixed place: the layout would move automatically placed
     * outputs whenever another one changes. */
    if (!server->pending_output_placed) {
        server->pending_output_x = right_edge(server, wlr_output);
        server->pending_output_y = 0;
    }
    wlr_output_layout_add(server->layout, wlr_output, server->pending_output_x,
                          server->pending_output_y);
    /* The scene output exists only because the output was just added to the layout the scene is
       attached to; the lookup has to come second. */
    output->scene_output = wlr_scene_get_scene_output(server->scene, wlr_output);
    /* Created with no size; the relayout at the end gives both rectangles their place and extent. */
    output->background = wlr_scene_rect_create(server->stack[TC_STACK_BACKGROUND], 0, 0,
                                               server->background);
    wlr_scene_node_lower_to_bottom(&output->background->node);
    output->lock_cover = wlr_scene_rect_create(server->stack[TC_STACK_LOCK], 0, 0, lock_black);
    /* Keeps the cover beneath the lock surfaces, which share this tree. */
    wlr_scene_node_lower_to_bottom(&output->lock_cover->node);
    /* An output added during a lock starts out owing a frame, so a lock not yet confirmed waits
       for it as well. */
    output->lock_frame_rendered = server->lock_state == TC_UNLOCKED;
    tc_output_relayout(output);
}

void tc_output_init(struct tc_server *server) {
    wl_list_init(&server->outputs);
    server->new_output.notify = handle_new_output;
    wl_signal_add(&server->backend->events.new_output, &server->new_output);
}

struct tc_output *tc_output_add(struct tc_server *server, int width, int height, float scale,
                                const int *position) {
    server->pending_output_scale = scale;
    server->pending_output_placed = position != NULL;
    if (position) {
        server->pending_output_x = position[0];
        server->pending_output_y = position[1];
    }
    /* On a started backend this runs handle_new_output before it returns, so the pending fields
       must be filled in first and the search below can tell whether the handler succeeded. */
    struct wlr_output *wlr_output = wlr_headless_add_output(server->backend, width, height);
    if (!wlr_output)
        return NULL;
    struct tc_output *output;
    wl_list_for_each(output, &server->outputs, link) {
        if (output->wlr_output == wlr_output)
            return output;
    }
    wlr_output_destroy(wlr_output);
    return NULL;
}

struct tc_output *tc_output_by_name(struct tc_server *server, const char *name) {
    struct tc_output *output;
    wl_list_for_each(output, &server->outputs, link) {
        if (strcmp(output->wlr_output->name, name) == 0)
            return output;
    }
    return NULL;
}

struct tc_output *tc_output_first(struct tc_server *server) {
    if (wl_list_empty(&server->outputs))
        return NULL;
    struct tc_output *output = wl_container_of(server->outputs.next, output, link);
    return output;
}

/* A point outside the outputs gives NULL from the layout, which matches no entry in the list. */
struct tc_output *tc_output_at(struct tc_server *server, double x, double y) {
    struct wlr_output *wlr_output = wlr_output_layout_output_at(server->layout, x, y);
    struct tc_output *output;
    wl_list_for_each(output, &server->outputs, link) {
        if (output->wlr_output == wlr_output)
            return output;
    }
    return NULL;
}

bool tc_output_set_mode(struct tc_output *output, int width, int height, int refresh_mhz) {
    wlr_output_set_custom_mode(output->wlr_output, width, height, refresh_mhz);
    /* A refused commit returns before the relayout, so the scene and the surfaces keep their old
       geometry. */
    if (!wlr_output_commit(output->wlr_output))
        return false;
    tc_output_relayout(output);
    return true;
}

bool tc_output_set_scale(struct tc_output *output, float scale) {
    wlr_output_set_scale(output->wlr_output, scale);
    if (!wlr_output_commit(output->wlr_output))
        return false;
    tc_output_relayout(output);
    return true;
}

/* No commit is needed: the position exists only in the layout and is not part of the output's own
   state. */
void tc_output_set_position(struct tc_output *output, int x, int y) {
    wlr_output_layout_move(output->server->layout, output->wlr_output, x, y);
    tc_output_relayout(output);
}

/*
 * Runs a pointer drag whose data source belongs to the compositor instead of a client, and records
 * in server->drag how the receiving side responds. tc_drag_start builds the source and hands the
 * drag to the seat; from then on wlroots calls back through source_impl, and the callbacks note
 * the accepted type, action, drop and finish, then call tc_server_changed. The end of the drag
 * arrives separately, through the destroy listener. tc_drag_init must run before the first start,
 * because starting a drag unlinks that listener without checking it.
 */
#include "drag.h"

#include "seat.h"
#include "selection.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wlr/types/wlr_data_device.h>

/* wlroots only knows base; source_of steps back from it to the whole struct. The struct owns text,
   and source_destroy frees both. */
struct drag_source {
    struct wlr_data_source base;
    struct tc_server *server;
    char *text;
    /* Non-null only while a deferred destroy is queued, so source_finish cannot queue two and
       source_destroy knows whether there is one to cancel. */
    struct wl_event_source *destroy_idle;
};

static struct drag_source *source_of(struct wlr_data_source *base) {
    struct drag_source *source = wl_container_of(base, source, base);
    return source;
}

static void source_send(struct wlr_data_source *base, const char *mime_type, int32_t fd) {
    (void)mime_type;
    /* The same text goes out whichever MIME type is asked for. */
    tc_write_text_to(source_of(base)->server, source_of(base)->text, fd);
}

static void source_accept(struct wlr_data_source *base, uint32_t serial, const char *mime_type) {
    (void)serial;
    struct tc_server *server = source_of(base)->server;
    /* A null MIME type is stored as an empty string; a name too long for the buffer is cut but
       still terminated. */
    snprintf(server->drag.accepted, sizeof server->drag.accepted, "%s",
             mime_type ? mime_type : "");
    tc_server_changed(server);
}

static void source_destroy(struct wlr_data_source *base) {
    struct drag_source *source = source_of(base);
    /* The source can be destroyed by another route while the idle call is pending; left queued, it
       would run destroy_finished on freed memory. */
    if (source->destroy_idle)
        wl_event_source_remove(source->destroy_idle);
    free(source->text);
    free(source);
}

static void source_drop(struct wlr_data_source *base) {
    struct tc_server *server = source_of(base)->server;
    server->drag.dropped = true;
    tc_server_changed(server);
}

static void destroy_finished(void *data) {
    struct drag_source *source = data;
    /* The event loop removes an idle source itself once it has run, so the pointer is cleared
       before source_destroy can remove it a second time. */
    source->destroy_idle = NULL;
    wlr_data_source_destroy(&source->base);
}

/* The data went over: the source goes once the finishing request is done. */
static void source_finish(struct wlr_data_source *base) {
    struct drag_source *source = source_of(base);
    source->server->drag.finished = true;
    if (!source->destroy_idle)
        source->destroy_idle =
            wl_event_loop_add_idle(source->server->loop, destroy_finished, source);
    tc_server_changed(source->server);
}

static void source_action(struct wlr_data_source *base,
                          enum wl_data_device_manager_dnd_action action) {
    struct tc_server *server = source_of(base)->server;
    /* Keeps the latest action only, as it may change while the drag moves. */
    server->drag.action = action;
    tc_server_changed(server);
}

static const struct wlr_data_source_impl source_impl = {
    .send = source_send,
    .accept = source_accept,
    .destroy = source_destroy,
    .dnd_drop = source_drop,
    .dnd_finish = source_finish,
    .dnd_action = source_action,
};

static void handle_drag_destroy(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_server *server = wl_container_of(listener, server, drag.destroy);
    /* wl_list_remove leaves the link unusable, and tc_drag_start will remove it again, so it is
       made to point at itself. */
    wl_list_remove(&server->drag.destroy.link);
    wl_list_init(&server->drag.destroy.link);
    server->drag.active = false;
    tc_server_changed(server);
}

/* A window answers a client's drag on that client's own source, which wlroots
 * handles without telling the compositor: waits on the drag are checked
 * again after each such answer. */
static void watch_drag_answers(void *data, enum wl_protocol_logger_type type,
                               const struct wl_protocol_logger_message *message) {
    /* The logger runs for each request and event on the display; requests on a wl_data_offer are
       the ones let through. */
    if (type == WL_PROTOCOL_LOGGER_REQUEST &&
        strcmp(wl_resource_get_class(message->resource), wl_data_offer_interface.name) == 0)
        tc_server_changed(data);
}

void tc_drag_init(struct tc_server *server) {
    wl_list_init(&server->drag.destroy.link);
    server->drag.destroy.notify = handle_drag_destroy;
    server->drag.answers = wl_display_add_protocol_logger(server->display, watch_drag_answers, server);
}

void tc_drag_finish(struct tc_server *server) {
    if (server->drag.answers)
        wl_protocol_logger_destroy(server->drag.answers);
    server->drag.answers = NULL;
}

static struct drag_source *make_source(struct tc_server *server, const char *text,
                                       const char *const *mime_types, int count) {
    struct drag_source *source = calloc(1, sizeof *source);
    if (!source)
        return NULL;
    wlr_data_source_init(&source->base, &source_impl);
    source->server = server;
    source->base.actions =
        WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY | WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE;
    source->text = strdup(text);
    /* Turns false at the first failed allocation and ends the loop. A failed strdup leaves a null
       in the array, which free accepts during cleanup. */
    bool complete = source->text != NULL;
    for (int i = 0; complete && i < count; ++i) {
        char **slot = wl_array_add(&source->base.mime_types, sizeof *slot);
        complete = slot && (*slot = strdup(mime_types[i]));
    }
    if (!complete) {
        /* This ends in source_destroy, which frees text and the struct, so nothing is freed here
           directly. */
        wlr_data_source_destroy(&source->base);
        return NULL;
    }
    return source;
}

const char *tc_drag_start(struct tc_server *server, const char *text,
                          const char *const *mime_types, int count) {
    struct wlr_seat *seat = server->seat;
    if (seat->pointer_state.button_count == 0)
        return "press a pointer button first; releasing it drops";
    if (seat->drag)
        return "a drag is under way";
    /* wlroots wants a client for every drag; with a source of ours any
     * window may take the offer, so any client does. */
    if (wl_list_empty(&seat->clients))
        return "no client to drag to";
    struct wlr_seat_client *client = wl_container_of(seat->clients.next, client, link);
    struct drag_source *source = make_source(server, text, mime_types, count);
    struct wlr_drag *drag = source ? wlr_drag_create(client, &source->base, NULL) : NULL;
    if (!drag) {
        if (source)
            wlr_data_source_destroy(&source->base);
        return "out of memory";
    }
    server->drag = (struct tc_drag_state){.active = true, .destroy = server->drag.destroy};
    /* tc_drag_init and handle_drag_destroy leave this link pointing at itself, which makes the
       unconditional remove valid. The listener joins the new drag before it starts, so its end
       cannot be missed. */
    wl_list_remove(&server->drag.destroy.link);
    wl_signal_add(&drag->events.destroy, &server->drag.destroy);
    wlr_seat_start_pointer_drag(seat, drag, seat->pointer_state.grab_serial);
    /* Enter whatever is under the pointer now. */
    tc_seat_pointer_move(server, server->cursor_x, server->cursor_y);
    return NULL;
}

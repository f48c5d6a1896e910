/*
 * Keeps one entry for each text input that clients create and makes its enter and leave events
 * follow the seat's keyboard focus. tc_text_input_focus_changed has to be called after the focus
 * has moved, since it reads the new focus from the seat. Enable, commit, disable and destroy are
 * passed on as server changes, so that waits are checked again.
 */
#include "text_input.h"

#include <stdlib.h>

struct tc_text_input {
    struct wl_list link; /* tc_server.text_inputs */
    struct tc_server *server;
    struct wlr_text_input_v3 *input;
    struct wl_listener enable;
    struct wl_listener commit;
    struct wl_listener disable;
    struct wl_listener destroy;
};

/* Leave goes out before enter: when focus moves from surface A to B of one client, its input
   leaves A and then enters B. If B belongs to another client, or nothing has focus, there is only
   the leave, because a surface can be named only to the client that owns it. */
static void follow_focus(struct tc_server *server, struct wlr_text_input_v3 *input) {
    struct wlr_surface *focus = server->seat->keyboard_state.focused_surface;
    const bool same_client =
        focus && wl_resource_get_client(focus->resource) == wl_resource_get_client(input->resource);
    if (input->focused_surface && input->focused_surface != focus)
        wlr_text_input_v3_send_leave(input);
    if (same_client && input->focused_surface != focus)
        wlr_text_input_v3_send_enter(input, focus);
}

void tc_text_input_focus_changed(struct tc_server *server) {
    struct tc_text_input *entry;
    wl_list_for_each(entry, &server->text_inputs, link)
        follow_focus(server, entry->input);
}

struct wlr_text_input_v3 *tc_text_input_active(struct tc_server *server) {
    struct wlr_surface *focus = server->seat->keyboard_state.focused_surface;
    struct tc_text_input *entry;
    /* New entries go to the head of the list, so the newest matching input wins. */
    wl_list_for_each(entry, &server->text_inputs, link) {
        if (focus && entry->input->focused_surface == focus && entry->input->current_enabled)
            return entry->input;
    }
    return NULL;
}

/* Enable, commit and disable: a waiting test may care. */
static void handle_changed(struct wl_listener *listener, void *data) {
    (void)listener;
    struct wlr_text_input_v3 *input = data;
    /* One handler serves three listeners at different offsets in the entry, so wl_container_of
       cannot be used; the server comes from the seat's data pointer instead. */
    if (input->seat && input->seat->data)
        tc_server_changed(input->seat->data);
}

static void handle_destroy(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_text_input *entry = wl_container_of(listener, entry, destroy);
    wl_list_remove(&entry->enable.link);
    wl_list_remove(&entry->commit.link);
    wl_list_remove(&entry->disable.link);
    wl_list_remove(&entry->destroy.link);
    wl_list_remove(&entry->link);
    tc_server_changed(entry->server);
    free(entry);
}

static void handle_new_text_input(struct wl_listener *listener, void *data) {
    struct tc_server *server = wl_container_of(listener, server, new_text_input);
    struct wlr_text_input_v3 *input = data;
    struct tc_text_input *entry = calloc(1, sizeof *entry);
    if (!entry)
        return;
    entry->server = server;
    entry->input = input;
    entry->enable.notify = handle_changed;
    wl_signal_add(&input->events.enable, &entry->enable);
    entry->commit.notify = handle_changed;
    wl_signal_add(&input->events.commit, &entry->commit);
    entry->disable.notify = handle_changed;
    wl_signal_add(&input->events.disable, &entry->disable);
    entry->destroy.notify = handle_destroy;
    wl_signal_add(&input->events.destroy, &entry->destroy);
    wl_list_insert(&server->text_inputs, &entry->link);
    /* The client may already have the keyboard focus when it creates the input, and then no focus
       change would follow to send the enter. */
    follow_focus(server, input);
}

void tc_text_input_init(struct tc_server *server) {
    wl_list_init(&server->text_inputs);
    /* handle_changed reads this pointer, so the seat must exist before this runs and its data
       field must not be put to other use. */
    server->seat->data = server;
    server->text_input_manager = wlr_text_input_manager_v3_create(server->display);
    server->new_text_input.notify = handle_new_text_input;
    wl_signal_add(&server->text_input_manager->events.text_input, &server->new_text_input);
}

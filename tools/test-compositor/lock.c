/*
 * Runs the ext-session-lock protocol for the compositor and decides when a session counts as
 * locked. A lock request makes its resource server->lock and raises the covers; the output code
 * then reports rendered frames through tc_lock_frame_rendered, and the client is told "locked"
 * once no output is still waiting for one. The client adds one surface per output, held as a
 * TC_ROLE_LOCK window that must be configured and acknowledged before it may commit a buffer. The
 * session state is kept apart from the lock object: when the object dies, lock and lock_confirmed
 * are cleared but lock_state stays, so another client can take over.
 */
#include "lock.h"

#include "ext-session-lock-v1-protocol.h"
#include "output.h"
#include "seat.h"
#include "view.h"

#include <stdlib.h>

const char *tc_lock_state_name(enum tc_lock_state state) {
    switch (state) {
    case TC_UNLOCKED:
        return "unlocked";
    case TC_LOCKING:
        return "locking";
    case TC_LOCKED:
        return "locked";
    }
    /* Reached only by a value outside the enum; with no default case the compiler can warn when a
       state is added. */
    return "unknown";
}

/* Covers and keyboard are touched only when the session crosses between unlocked and one of the
   two other states. Going from TC_LOCKING to TC_LOCKED compares false with false, so the covers
   are left alone; updating them there would clear every output's lock_frame_rendered again. The
   comparison needs the old state and so comes before the assignment. */
static void set_state(struct tc_server *server, enum tc_lock_state state) {
    const bool cover_changes = (state == TC_UNLOCKED) != (server->lock_state == TC_UNLOCKED);
    server->lock_state = state;
    if (cover_changes) {
        tc_output_update_lock_cover(server);
        tc_seat_lock_changed(server);
    }
    tc_server_changed(server);
}

/* Besides the frame handler, manager_lock and the removal of an output call this, because both can
   complete the condition without a new frame. With no outputs the loop finds nobody missing and
   the lock is confirmed at once. */
void tc_lock_frame_rendered(struct tc_server *server) {
    if (server->lock_state == TC_UNLOCKED)
        return;
    struct tc_output *output;
    wl_list_for_each(output, &server->outputs, link) {
        if (!output->lock_frame_rendered)
            return;
    }
    if (server->lock_state == TC_LOCKING)
        set_state(server, TC_LOCKED);
    /* Separate from the state change above: a client that takes over from a dead locker finds the
       session in TC_LOCKED already and still needs its own event. lock_confirmed keeps the event
       from being sent twice. */
    if (server->lock && !server->lock_confirmed) {
        server->lock_confirmed = true;
        ext_session_lock_v1_send_locked(server->lock);
        tc_server_changed(server);
    }
}

/* ---- lock surfaces ---- */

static void configure_lock_surface(struct tc_window *window) {
    if (!window->output)
        return;
    int width = 0, height = 0;
    /* The size is in logical pixels, after scale and transform: a 2560x1440 mode at scale 2
       configures the surface as 1280x720. */
    wlr_output_effective_resolution(window->output->wlr_output, &width, &height);
    if (window->configure_sent && width == window->configured_width &&
        height == window->configured_height)
        return;
    const struct wlr_box box = tc_output_box(window->output);
    window->x = box.x;
    window->y = box.y;
    wlr_scene_node_set_position(window->node, box.x, box.y);
    /* Makes the first configure go out whatever the size fields held before. */
    window->configure_sent = true;
    window->configured_width = width;
    window->configured_height = height;
    /* ack_configure is checked against this single value, so each configure replaces the serial
       expected before it. */
    window->lock_serial = wl_display_next_serial(window->server->display);
    ext_session_lock_surface_v1_send_configure(window->lock_resource, window->lock_serial,
                                               (uint32_t)width, (uint32_t)height);
}

/* Runs on each commit of a surface with the lock role. The ack is checked before the buffer, so a
   client that breaks both rules gets the ack error. A posted error is fatal to the client's
   connection, hence the plain returns. role_data is NULL once the window has been forgotten, and
   commits are then ignored. */
static void lock_surface_role_commit(struct wlr_surface *surface) {
    struct tc_window *window = surface->role_data;
    if (!window)
        return;
    if (!window->lock_acked) {
        wl_resource_post_error(window->lock_resource,
                               EXT_SESSION_LOCK_SURFACE_V1_ERROR_COMMIT_BEFORE_FIRST_ACK,
                               "commit before the first ack_configure");
        return;
    }
    if (!wlr_surface_has_buffer(surface)) {
        wl_resource_post_error(window->lock_resource, EXT_SESSION_LOCK_SURFACE_V1_ERROR_NULL_BUFFER,
                               "lock surfaces must have a buffer");
        return;
    }
    if (!window->mapped) {
        window->mapped = true;
        /* The first lock surface to map takes the keyboard. */
        struct tc_window *focused = tc_seat_keyboard_window(window->server);
        if (!focused || focused->role != TC_ROLE_LOCK)
            tc_seat_focus_window(window->server, window);
    }
    tc_server_changed(window->server);
}

static const struct wlr_surface_role lock_surface_role = {
    .name = "ext_session_lock_surface_v1",
    .commit = lock_surface_role_commit,
};

/* The window goes; the protocol object stays inert until the client
 * destroys it. */
static void forget_lock_surface(struct tc_window *window) {
    /* Both pointers to the window are cleared before it is destroyed, so later requests on the
       object and later commits on the surface find NULL and return. The callers unlink
       surface_destroy beforehand; a listener left in the signal's list would point into a
       destroyed window. */
    wl_resource_set_user_data(window->lock_resource, NULL);
    window->surface->role_data = NULL;
    tc_window_destroy(window);
}

/* The wl_surface went before its lock surface object. The object lives on without a window until
   the client destroys it or disconnects. */
static void handle_lock_surface_gone(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_window *window = wl_container_of(listener, window, surface_destroy);
    wl_list_remove(&window->surface_destroy.link);
    forget_lock_surface(window);
}

/* Called both for the destroy request and when the client disconnects. No window means the object
   was inert from the start or its window has gone already, and there is no listener to unlink. */
static void lock_surface_destroy_resource(struct wl_resource *resource) {
    struct tc_window *window = wl_resource_get_user_data(resource);
    if (!window)
        return;
    wl_list_remove(&window->surface_destroy.link);
    forget_lock_surface(window);
}

static void lock_surface_ack_configure(struct wl_client *client, struct wl_resource *resource,
                                       uint32_t serial) {
    (void)client;
    struct tc_window *window = wl_resource_get_user_data(resource);
    if (!window)
        return;
    if (serial != window->lock_serial) {
        wl_resource_post_error(resource, EXT_SESSION_LOCK_SURFACE_V1_ERROR_INVALID_SERIAL,
                               "unknown configure serial");
        return;
    }
    /* Stays set through later configures: only the first commit has to wait for an ack. */
    window->lock_acked = true;
}

static void destroy_request(struct wl_client *client, struct wl_resource *resource) {
    (void)client;
    wl_resource_destroy(resource);
}

static const struct ext_session_lock_surface_v1_interface lock_surface_impl = {
    .destroy = destroy_request,
    .ack_configure = lock_surface_ack_configure,
};

static bool output_has_lock_surface(struct tc_server *server, struct tc_output *output) {
    struct tc_window *window;
    wl_list_for_each(window, &server->windows, link) {
        if (window->role == TC_ROLE_LOCK && window->output == output)
            return true;
    }
    return false;
}

/* A wl_output whose output has been removed matches nothing in the list and gives NULL, which the
   caller treats as an inert request. */
static struct tc_output *output_of_resource(struct tc_server *server, struct wl_resource *res) {
    struct wlr_output *wlr_output = wlr_output_from_resource(res);
    struct tc_output *output;
    wl_list_for_each(output, &server->outputs, link) {
        if (output->wlr_output == wlr_output)
            return output;
    }
    return NULL;
}

/* The protocol object is created before anything is checked, since the client has already
   allocated its id. It starts without a window, so the early returns below leave an object whose
   handlers do nothing. */
static void lock_get_lock_surface(struct wl_client *client, struct wl_resource *lock_resource,
                                  uint32_t id, struct wl_resource *surface_resource,
                                  struct wl_resource *output_resource) {
    struct tc_server *server = wl_resource_get_user_data(lock_resource);
    struct wl_resource *resource = wl_resource_create(
        client, &ext_session_lock_surface_v1_interface, wl_resource_get_version(lock_resource), id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, &lock_surface_impl, NULL,
                                   lock_surface_destroy_resource);
    struct tc_output *output = server ? output_of_resource(server, output_resource) : NULL;
    if (!server || !output)
        return; /* a finished lock or a vanished output: inert */
    struct wlr_surface *surface = wlr_surface_from_resource(surface_resource);
    if (output_has_lock_surface(server, output)) {
        wl_resource_post_error(lock_resource, EXT_SESSION_LOCK_V1_ERROR_DUPLICATE_OUTPUT,
                               "the output already has a lock surface");
        return;
    }
    if (wlr_surface_has_buffer(surface)) {
        wl_resource_post_error(lock_resource, EXT_SESSION_LOCK_V1_ERROR_ALREADY_CONSTRUCTED,
                               "the surface already has a buffer");
        return;
    }
    struct tc_window *window = tc_window_create(server, TC_ROLE_LOCK, surface);
    if (!window) {
        wl_client_post_no_memory(client);
        return;
    }
    /* A surface that already has another role fails here, and wlroots posts the error on the lock
       object itself. Neither the listener nor the scene node exists yet, so destroying the window
       is all the undoing needed. */
    if (!wlr_surface_set_role(surface, &lock_surface_role, window, lock_resource,
                              EXT_SESSION_LOCK_V1_ERROR_ROLE)) {
        tc_window_destroy(window);
        return;
    }
    window->lock_resource = resource;
    window->output = output;
    /* From here on the object's destructor finds the window and takes it down; it also unlinks
       surface_destroy, which is therefore connected right after, with no exit in between. */
    wl_resource_set_user_data(resource, window);
    window->surface_destroy.notify = handle_lock_surface_gone;
    wl_signal_add(&surface->events.destroy, &window->surface_destroy);
    window->node = wlr_scene_subsurface_tree_create(server->stack[TC_STACK_LOCK], surface);
    window->node->data = window;
    configure_lock_surface(window);
}

void tc_lock_output_changed(struct tc_output *output) {
    struct tc_window *window;
    wl_list_for_each(window, &output->server->windows, link) {
        if (window->role == TC_ROLE_LOCK && window->output == output)
            configure_lock_surface(window);
    }
}

void tc_lock_output_destroyed(struct tc_output *output) {
    struct tc_window *window, *next;
    /* The safe variant is needed because forgetting a surface destroys the window the loop stands
       on. The output code calls this before it frees the output, so no lock window keeps a pointer
       to it. */
    wl_list_for_each_safe(window, next, &output->server->windows, link) {
        if (window->role == TC_ROLE_LOCK && window->output == output) {
            wl_list_remove(&window->surface_destroy.link);
            forget_lock_surface(window);
        }
    }
}

/* ---- the lock object ---- */

static void lock_destroy_resource(struct wl_resource *resource) {
    struct tc_server *server = wl_resource_get_user_data(resource);
    /* A locker that dies leaves the session locked for the next one. */
    if (server && server->lock == resource) {
        server->lock = NULL;
        server->lock_confirmed = false;
    }
}

static void lock_destroy(struct wl_client *client, struct wl_resource *resource) {
    (void)client;
    /* Only a lock that was granted carries the server, and it stays server->lock until its
       destructor runs. A refused one carries NULL and is simply destroyed. */
    struct tc_server *server = wl_resource_get_user_data(resource);
    if (server && server->lock_confirmed) {
        wl_resource_post_error(resource, EXT_SESSION_LOCK_V1_ERROR_INVALID_DESTROY,
                               "destroyed while locked; use unlock_and_destroy");
        return;
    }
    /* Given up before it was confirmed: nothing stays locked. */
    if (server && server->lock == resource)
        set_state(server, TC_UNLOCKED);
    wl_resource_destroy(resource);
}

static void lock_unlock_and_destroy(struct wl_client *client, struct wl_resource *resource) {
    (void)client;
    struct tc_server *server = wl_resource_get_user_data(resource);
    if (server && !server->lock_confirmed) {
        wl_resource_post_error(resource, EXT_SESSION_LOCK_V1_ERROR_INVALID_UNLOCK,
                               "unlock before locked");
        return;
    }
    /* The session is unlocked first; destroying the resource then runs lock_destroy_resource,
       which clears server->lock and lock_confirmed for the next client. */
    if (server)
        set_state(server, TC_UNLOCKED);
    wl_resource_destroy(resource);
}

static const struct ext_session_lock_v1_interface lock_impl = {
    .destroy = lock_destroy,
    .get_lock_surface = lock_get_lock_surface,
    .unlock_and_destroy = lock_unlock_and_destroy,
};

static void manager_lock(struct wl_client *client, struct wl_resource *manager, uint32_t id) {
    struct tc_server *server = wl_resource_get_user_data(manager);
    struct wl_resource *resource = wl_resource_create(
        client, &ext_session_lock_v1_interface, wl_resource_get_version(manager), id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    if (server->lock) {
        /* Somebody else holds the lock. */
        wl_resource_set_implementation(resource, &lock_impl, NULL, lock_destroy_resource);
        /* The refused object gets no server as user data, so nothing requested on it can touch the
           lock that is held. */
        ext_session_lock_v1_send_finished(resource);
        return;
    }
    wl_resource_set_implementation(resource, &lock_impl, server, lock_destroy_resource);
    server->lock = resource;
    server->lock_confirmed = false;
    /* If an earlier locker died, the state is still TC_LOCKING or TC_LOCKED. It is kept, and the
       covers never come down between the two clients. */
    if (server->lock_state == TC_UNLOCKED)
        set_state(server, TC_LOCKING);
    /* The outputs may all have shown the cover already, or there may be none; no further frame
       would then report it and the client would wait for its event. */
    tc_lock_frame_rendered(server);
}

static const struct ext_session_lock_manager_v1_interface manager_impl = {
    .destroy = destroy_request,
    .lock = manager_lock,
};

static void bind_manager(struct wl_client *client, void *data, uint32_t version, uint32_t id) {
    struct wl_resource *resource =
        wl_resource_create(client, &ext_session_lock_manager_v1_interface, (int)version, id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    /* No destructor: destroying the manager leaves locks made through it as they are. */
    wl_resource_set_implementation(resource, &manager_impl, data, NULL);
}

void tc_lock_init(struct tc_server *server) {
    server->lock_state = TC_UNLOCKED;
    /* The server passed here comes back as data in bind_manager and becomes the manager's user
       data. */
    wl_global_create(server->display, &ext_session_lock_manager_v1_interface, 1, server,
                     bind_manager);
}

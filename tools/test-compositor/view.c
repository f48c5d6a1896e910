/*
 * Turns xdg toplevels into entries in the server's window list and nodes in the scene. The
 * listeners set up for a new toplevel then drive it: map places and focuses it, commit measures
 * its frames, unmap takes it from the seat, and destroy frees it. Popups get a scene node but no
 * window. A mapped toplevel is placed afresh when its output goes away.
 */
#include "view.h"

#include "output.h"
#include "seat.h"

#include <stdlib.h>

const char *tc_role_name(enum tc_role role) {
    switch (role) {
    case TC_ROLE_TOPLEVEL:
        return "toplevel";
    case TC_ROLE_LAYER:
        return "layer";
    case TC_ROLE_LOCK:
        return "lock";
    }
    return "unknown";
}

struct tc_window *tc_window_create(struct tc_server *server, enum tc_role role,
                                   struct wlr_surface *surface) {
    struct tc_window *window = calloc(1, sizeof *window);
    if (!window)
        return NULL;
    window->server = server;
    window->id = server->next_window_id++;
    window->role = role;
    window->surface = surface;
    /* The span's start stands in for a last frame, so the wait for the first real frame counts
       towards the longest gap. */
    window->frames.since_ms = window->frames.last_ms = tc_monotonic_ms();
    /* Self-linked listeners can be removed even if they were never connected, which lets
       tc_window_destroy treat all roles alike. surface_destroy is not among them: the code that
       connects it must also disconnect it. */
    wl_list_init(&window->map.link);
    wl_list_init(&window->unmap.link);
    wl_list_init(&window->destroy.link);
    wl_list_init(&window->commit.link);
    wl_list_init(&window->request_state.link);
    wl_list_init(&window->request_fullscreen.link);
    /* Inserting before the list head appends, so the list runs from oldest to newest. */
    wl_list_insert(server->windows.prev, &window->link);
    tc_server_changed(server);
    return window;
}

void tc_window_destroy(struct tc_window *window) {
    struct tc_server *server = window->server;
    /* Comes first, while the window is still listed and whole, so that the seat can let go of it. */
    tc_seat_window_gone(server, window);
    wl_list_remove(&window->map.link);
    wl_list_remove(&window->unmap.link);
    wl_list_remove(&window->destroy.link);
    wl_list_remove(&window->commit.link);
    wl_list_remove(&window->request_state.link);
    wl_list_remove(&window->request_fullscreen.link);
    wl_list_remove(&window->link);
    if (window->node)
        wlr_scene_node_destroy(window->node);
    free(window);
    tc_server_changed(server);
}

struct tc_window *tc_window_by_id(struct tc_server *server, uint32_t id) {
    struct tc_window *window;
    wl_list_for_each(window, &server->windows, link) {
        if (window->id == id)
            return window;
    }
    return NULL;
}

struct tc_window *tc_window_of_surface(struct tc_server *server, struct wlr_surface *surface) {
    if (!surface)
        return NULL;
    /* A subsurface is traced to the root of its tree, so input on it counts for the window that
       contains it. */
    struct wlr_surface *root = wlr_surface_get_root_surface(surface);
    struct tc_window *window;
    wl_list_for_each(window, &server->windows, link) {
        if (window->surface == root || window->surface == surface)
            return window;
    }
    return NULL;
}

void tc_window_move(struct tc_window *window, int x, int y) {
    window->x = x;
    window->y = y;
    /* Keeps handle_toplevel_map from centring the window, both after a move made before the first
       map and when it is mapped again. */
    window->placed = true;
    if (window->node)
        wlr_scene_node_set_position(window->node, x, y);
    struct tc_output *output = tc_output_at(window->server, x, y);
    /* A position outside every output leaves the window with the output it had. */
    if (output)
        window->output = output;
    tc_server_changed(window->server);
}

/* New toplevels, and those whose output went, are centred in the usable
 * area of the output under the pointer (else the first), at the size the
 * client chose. */
static void place_toplevel(struct tc_window *window) {
    struct tc_server *server = window->server;
    struct tc_output *output = tc_output_at(server, server->cursor_x, server->cursor_y);
    if (!output)
        output = tc_output_first(server);
    /* A window that was never placed stays so, and its next map tries again. */
    if (!output)
        return;
    struct wlr_box geometry;
    wlr_xdg_surface_get_geometry(window->toplevel->base, &geometry);
    const struct wlr_box area = output->usable;
    /* An 800x600 window in a 1920x1080 area at 0,0 lands at 560,240. One 2000 wide would get x =
       -40, which is raised to 0 so that its top left corner stays in the area. */
    int x = area.x + (area.width - geometry.width) / 2;
    int y = area.y + (area.height - geometry.height) / 2;
    if (x < area.x)
        x = area.x;
    if (y < area.y)
        y = area.y;
    /* Geometry leaves out margins such as client-drawn shadows. With geometry.x = 10 and x = 560
       the surface starts at 550, which puts the visible edge at 560. */
    tc_window_move(window, x - geometry.x, y - geometry.y);
    /* tc_window_move goes by the surface's origin, which the margin can push onto a neighbouring
       output, so the chosen one is set again. */
    window->output = output;
}

static void handle_toplevel_map(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_window *window = wl_container_of(listener, window, map);
    window->mapped = true;
    if (!window->placed)
        place_toplevel(window);
    /* Like a floating window manager: confirm the size the client chose. */
    struct wlr_box geometry;
    wlr_xdg_surface_get_geometry(window->toplevel->base, &geometry);
    wlr_xdg_toplevel_set_size(window->toplevel->base, (uint32_t)geometry.width,
                              (uint32_t)geometry.height);
    tc_seat_focus_window(window->server, window);
    tc_server_changed(window->server);
}

static void handle_toplevel_unmap(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_window *window = wl_container_of(listener, window, unmap);
    /* The placed flag is left alone, so a window mapped again returns to its old position. */
    window->mapped = false;
    tc_seat_window_gone(window->server, window);
    tc_server_changed(window->server);
}

static void handle_toplevel_destroy(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_window *window = wl_container_of(listener, window, destroy);
    /* The scene node goes with the xdg surface itself. */
    window->node = NULL;
    /* With the node cleared, tc_window_destroy does not destroy it a second time. */
    tc_window_destroy(window);
}

static void handle_toplevel_commit(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_window *window = wl_container_of(listener, window, commit);
    /* Commits without a new buffer are not frames. For a span begun at 1000 ms, frames at 1016 and
       1100 give gaps of 16 and 84, so the longest is 84 and the count 2. */
    if (window->surface->current.committed & WLR_SURFACE_STATE_BUFFER) {
        const double now = tc_monotonic_ms();
        struct tc_frame_span *frames = &window->frames;
        if (now - frames->last_ms > frames->longest_ms)
            frames->longest_ms = now - frames->last_ms;
        frames->last_ms = now;
        ++frames->count;
    }
    tc_server_changed(window->server);
}

/* Requests the compositor does not grant still need an answer. */
static void handle_toplevel_request(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_window *window = wl_container_of(listener, window, request_state);
    /* The configure repeats the unchanged state, which tells the client its request was not
       granted. Before its first commit the toplevel is still owed an initial configure, and that
       one serves as the answer. */
    if (window->toplevel->base->added)
        wlr_xdg_surface_schedule_configure(window->toplevel->base);
}

/* Needs a listener of its own, because a wl_listener can sit in only one signal's list at a time. */
static void handle_toplevel_fullscreen(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_window *window = wl_container_of(listener, window, request_fullscreen);
    if (window->toplevel->base->added)
        wlr_xdg_surface_schedule_configure(window->toplevel->base);
}

static void handle_new_xdg_surface(struct wl_listener *listener, void *data) {
    struct tc_server *server = wl_container_of(listener, server, new_xdg_surface);
    struct wlr_xdg_surface *xdg = data;
    if (xdg->role == WLR_XDG_SURFACE_ROLE_POPUP) {
        /* Popups hang under their parent's scene tree. */
        struct wlr_xdg_surface *parent = wlr_xdg_surface_from_wlr_surface(xdg->popup->parent);
        /* The popup's node is stored in its own data field, so that a popup opened from it finds
           its parent in the same way. Without a parent node the popup is not added to the scene. */
        if (parent && parent->data)
            xdg->data = wlr_scene_xdg_surface_create(parent->data, xdg);
        return;
    }
    if (xdg->role != WLR_XDG_SURFACE_ROLE_TOPLEVEL)
        return;
    struct tc_window *window = tc_window_create(server, TC_ROLE_TOPLEVEL, xdg->surface);
    if (!window)
        return;
    window->toplevel = xdg->toplevel;
    window->node = wlr_scene_xdg_surface_create(server->stack[TC_STACK_TOPLEVEL], xdg);
    window->node->data = window;
    /* Popups read their parent's scene node from here, so this must hold the node and not the
       window. */
    xdg->data = window->node;
    window->map.notify = handle_toplevel_map;
    wl_signal_add(&xdg->events.map, &window->map);
    window->unmap.notify = handle_toplevel_unmap;
    wl_signal_add(&xdg->events.unmap, &window->unmap);
    window->destroy.notify = handle_toplevel_destroy;
    wl_signal_add(&xdg->events.destroy, &window->destroy);
    window->commit.notify = handle_toplevel_commit;
    wl_signal_add(&xdg->surface->events.commit, &window->commit);
    window->request_state.notify = handle_toplevel_request;
    wl_signal_add(&xdg->toplevel->events.request_maximize, &window->request_state);
    window->request_fullscreen.notify = handle_toplevel_fullscreen;
    wl_signal_add(&xdg->toplevel->events.request_fullscreen, &window->request_fullscreen);
}

void tc_view_init(struct tc_server *server) {
    wl_list_init(&server->windows);
    server->next_window_id = 1;
    server->xdg_shell = wlr_xdg_shell_create(server->display);
    server->new_xdg_surface.notify = handle_new_xdg_surface;
    wl_signal_add(&server->xdg_shell->events.new_surface, &server->new_xdg_surface);
}

/* By now tc_output_at and tc_output_first must no longer return this output, or place_toplevel
   would choose it again. */
void tc_view_output_destroyed(struct tc_output *output) {
    struct tc_window *window;
    wl_list_for_each(window, &output->server->windows, link) {
        if (window->role != TC_ROLE_TOPLEVEL || window->output != output)
            continue;
        /* Cleared first because place_toplevel returns early when no output is left, and the
           window would otherwise keep pointing at the destroyed one. */
        window->output = NULL;
        if (window->mapped)
            place_toplevel(window);
    }
}

/*
 * Drives a wlroots seat with synthetic pointer, keyboard and touch input and decides which window
 * has the focus. Pointer and touch calls look up the surface in the scene and notify the seat
 * directly, while keys go through a headless keyboard whose signals are forwarded to the seat.
 * While the session is locked, keyboard focus goes to lock windows only. Client requests for
 * cursors, selections and drags arrive through listeners in the server struct. tc_seat_init must
 * succeed before the other calls are used, and tc_seat_finish drops the remaining touch points and
 * the cursor listener.
 */
#include "seat.h"

#include "text_input.h"
#include "view.h"

#include <stdlib.h>
#include <wlr/backend/headless.h>
#include <wlr/interfaces/wlr_keyboard.h>
#include <wlr/types/wlr_data_device.h>
#include <wlr/types/wlr_input_device.h>
#include <wlr/types/wlr_primary_selection.h>
#include <xkbcommon/xkbcommon.h>

/* On success sx and sy receive the point in the surface's own coordinates. Only the topmost node
   at the point counts: if that is something else, such as a coloured rectangle, the result is NULL
   even when a surface lies beneath it. */
struct wlr_surface *tc_seat_surface_at(struct tc_server *server, double x, double y, double *sx,
                                       double *sy) {
    struct wlr_scene_node *node = wlr_scene_node_at(&server->scene->node, x, y, sx, sy);
    if (!node || node->type != WLR_SCENE_NODE_SURFACE)
        return NULL;
    return wlr_scene_surface_from_node(node)->surface;
}

/* Without a lock every window passes, and so does NULL. In any other lock state only a window with
   the lock role does, so NULL is refused. */
static bool input_allowed(struct tc_server *server, struct tc_window *window) {
    return server->lock_state == TC_UNLOCKED || (window && window->role == TC_ROLE_LOCK);
}

struct tc_window *tc_seat_keyboard_window(struct tc_server *server) {
    return tc_window_of_surface(server, server->seat->keyboard_state.focused_surface);
}

struct tc_window *tc_seat_pointer_window(struct tc_server *server) {
    return tc_window_of_surface(server, server->seat->pointer_state.focused_surface);
}

/* Moves the keyboard focus in a fixed order: the old toplevel is deactivated, the new one
   activated and raised, then the seat sends the enter event. Windows without a toplevel skip the
   activation and raising. A NULL window, one barred by the lock, or the one already focused
   changes nothing. */
void tc_seat_focus_window(struct tc_server *server, struct tc_window *window) {
    if (!window || !input_allowed(server, window))
        return;
    struct tc_window *previous = tc_seat_keyboard_window(server);
    if (previous == window)
        return;
    if (previous && previous->toplevel)
        wlr_xdg_toplevel_set_activated(previous->toplevel->base, false);
    if (window->toplevel) {
        wlr_xdg_toplevel_set_activated(window->toplevel->base, true);
        wlr_scene_node_raise_to_top(window->node);
    }
    /* The keys held at this moment go along with the enter event, so the new client knows what is
       pressed and which modifiers are active. */
    wlr_seat_keyboard_notify_enter(server->seat, window->surface, server->keyboard->keycodes,
                                   server->keyboard->num_keycodes, &server->keyboard->modifiers);
    /* Comes after the enter event, when the seat's keyboard focus has already moved. */
    tc_text_input_focus_changed(server);
    tc_server_changed(server);
}

/* The newest mapped window that may take the keyboard. */
static struct tc_window *next_focus(struct tc_server *server, struct tc_window *gone) {
    struct tc_window *window;
    /* Windows are walked from the tail of the list and the first that qualifies wins. */
    wl_list_for_each_reverse(window, &server->windows, link) {
        /* The window going away may still be listed and marked as mapped, so it has to be skipped
           by name. */
        if (window == gone || !window->mapped || !input_allowed(server, window))
            continue;
        /* A layer surface qualifies only if it asked for keyboard input; other roles always do. */
        if (window->role != TC_ROLE_LAYER || window->layer->current.keyboard_interactive)
            return window;
    }
    return NULL;
}

/* Hands the keyboard to the next candidate, or to nobody if there is none, for example when the
   session is locked and no lock window is mapped yet. Pass NULL for gone when no window is
   leaving. */
static void refocus(struct tc_server *server, struct tc_window *gone) {
    struct tc_window *next = next_focus(server, gone);
    if (next) {
        tc_seat_focus_window(server, next);
        return;
    }
    wlr_seat_keyboard_notify_clear_focus(server->seat);
    tc_text_input_focus_changed(server);
}

/* Both checks map the seat's focused surface back to its window, so this must be called while that
   lookup still finds the window. The pointer focus is simply cleared, whereas the keyboard moves
   on to another window. */
void tc_seat_window_gone(struct tc_server *server, struct tc_window *window) {
    struct wlr_seat *seat = server->seat;
    if (tc_window_of_surface(server, seat->pointer_state.focused_surface) == window)
        wlr_seat_pointer_notify_clear_focus(seat);
    if (tc_seat_keyboard_window(server) == window)
        refocus(server, window);
}

/* After locking, an ordinary window loses the keyboard to a mapped lock window. After unlocking, a
   lock window that has the focus keeps it until tc_seat_window_gone is called for it; if nothing
   had the focus, the newest suitable window gets it. */
void tc_seat_lock_changed(struct tc_server *server) {
    struct tc_window *focused = tc_seat_keyboard_window(server);
    if (!focused || !input_allowed(server, focused))
        refocus(server, NULL);
    struct tc_window *pointed = tc_seat_pointer_window(server);
    /* The pointer is not handed to whatever is now beneath it; that happens on the next
       tc_seat_pointer_move. */
    if (pointed && !input_allowed(server, pointed))
        wlr_seat_pointer_notify_clear_focus(server->seat);
}

void tc_seat_pointer_move(struct tc_server *server, double x, double y) {
    server->cursor_x = x;
    server->cursor_y = y;
    double sx = 0, sy = 0;
    struct wlr_surface *surface = tc_seat_surface_at(server, x, y, &sx, &sy);
    const uint32_t now = tc_now_ms();
    if (surface) {
        /* The enter event has to precede the motion, which goes to the focused surface. wlroots
           ignores an enter for the surface that already has the pointer, so repeating it on each
           move costs nothing. */
        wlr_seat_pointer_notify_enter(server->seat, surface, sx, sy);
        wlr_seat_pointer_notify_motion(server->seat, now, sx, sy);
    } else {
        wlr_seat_pointer_notify_clear_focus(server->seat);
    }
    wlr_seat_pointer_notify_frame(server->seat);
    tc_server_changed(server);
}

/* A press first moves the keyboard to the window under the pointer, so the client has the focus
   before it sees the button. Clicking a layer surface leaves the keyboard where it is, and a
   release never changes the focus. */
void tc_seat_pointer_button(struct tc_server *server, uint32_t button, bool pressed) {
    if (pressed) {
        struct tc_window *window = tc_seat_pointer_window(server);
        if (window && window->role != TC_ROLE_LAYER)
            tc_seat_focus_window(server, window);
    }
    wlr_seat_pointer_notify_button(server->seat, tc_now_ms(), button,
                                   pressed ? WLR_BUTTON_PRESSED : WLR_BUTTON_RELEASED);
    wlr_seat_pointer_notify_frame(server->seat);
    tc_server_changed(server);
}

/* wlroots 0.15 knows no high-resolution wheel: the event goes straight to
 * the focused client's pointers, ahead of the axis event of its frame. */
static bool send_value120(struct tc_server *server, enum wlr_axis_orientation orientation,
                          int32_t value120) {
    struct wlr_seat_client *client = server->seat->pointer_state.focused_client;
    bool sent = false;
    struct wl_resource *resource;
    if (!client)
        return false;
    wl_resource_for_each(resource, &client->pointers) {
        /* A pointer object without user data is inert, and one bound at an older version does not
           know the event; both are skipped. */
        if (wl_resource_get_user_data(resource) &&
            wl_resource_get_version(resource) >= WL_POINTER_AXIS_VALUE120_SINCE_VERSION) {
            wl_pointer_send_axis_value120(resource, orientation, value120);
            sent = true;
        }
    }
    return sent;
}

/* A value120 of 0 means that no high-resolution step is wanted. Otherwise, if no pointer object of
   the focused client can take it, the result is false and the ordinary axis event is withheld too.
   The order matters because both events must fall within the frame that closes the call. */
bool tc_seat_pointer_axis(struct tc_server *server, enum wlr_axis_orientation orientation,
                          double value, int32_t discrete, int32_t value120,
                          enum wlr_axis_source source) {
    if (value120 != 0 && !send_value120(server, orientation, value120))
        return false;
    wlr_seat_pointer_notify_axis(server->seat, tc_now_ms(), orientation, value, discrete, source);
    wlr_seat_pointer_notify_frame(server->seat);
    return true;
}

/* Feeds the virtual keyboard rather than the seat. With update_state set, wlroots tracks the held
   keys and modifiers itself, then emits the signals that handle_keyboard_key and
   handle_keyboard_modifiers pass on to the seat. */
void tc_seat_key(struct tc_server *server, uint32_t keycode, bool pressed) {
    struct wlr_event_keyboard_key event = {
        .time_msec = tc_now_ms(),
        .keycode = keycode,
        .update_state = true,
        .state = pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
    };
    wlr_keyboard_notify_key(server->keyboard, &event);
}

void tc_seat_set_repeat(struct tc_server *server, int32_t rate, int32_t delay) {
    wlr_keyboard_set_repeat_info(server->keyboard, rate, delay);
}

static struct tc_touch_point *touch_point(struct tc_server *server, int32_t id) {
    struct tc_touch_point *point;
    wl_list_for_each(point, &server->touch_points, link) {
        if (point->id == id)
            return point;
    }
    return NULL;
}

/* Fails if no surface is at the point or the id is already down. The memory is allocated before
   the client is notified, so a failure sends no event. */
bool tc_seat_touch_down(struct tc_server *server, int32_t id, double x, double y) {
    double sx = 0, sy = 0;
    struct wlr_surface *surface = tc_seat_surface_at(server, x, y, &sx, &sy);
    if (!surface || touch_point(server, id))
        return false;
    struct tc_touch_point *point = calloc(1, sizeof *point);
    if (!point)
        return false;
    point->id = id;
    /* The offset turns later layout positions into surface coordinates without another lookup. If
       a touch at x 130 hits a surface at its local x 30, the offset is -100, and a move to 150 is
       reported as 50. The touch stays bound to its first surface even when it leaves it, and does
       not follow if the surface itself moves. */
    point->offset_x = sx - x;
    point->offset_y = sy - y;
    wl_list_insert(&server->touch_points, &point->link);
    wlr_seat_touch_notify_down(server->seat, surface, tc_now_ms(), id, sx, sy);
    wlr_seat_touch_notify_frame(server->seat);
    return true;
}

bool tc_seat_touch_move(struct tc_server *server, int32_t id, double x, double y) {
    struct tc_touch_point *point = touch_point(server, id);
    if (!point)
        return false;
    wlr_seat_touch_notify_motion(server->seat, tc_now_ms(), id, x + point->offset_x,
                                 y + point->offset_y);
    wlr_seat_touch_notify_frame(server->seat);
    return true;
}

bool tc_seat_touch_up(struct tc_server *server, int32_t id) {
    struct tc_touch_point *point = touch_point(server, id);
    if (!point)
        return false;
    wl_list_remove(&point->link);
    free(point);
    wlr_seat_touch_notify_up(server->seat, tc_now_ms(), id);
    wlr_seat_touch_notify_frame(server->seat);
    return true;
}

/* The safe form of the loop fetches the next entry in advance, since the current one is freed in
   the body. */
static void forget_touch_points(struct tc_server *server) {
    struct tc_touch_point *point, *next;
    wl_list_for_each_safe(point, next, &server->touch_points, link) {
        wl_list_remove(&point->link);
        free(point);
    }
}

/* Surfaces are collected before any cancel is sent, so the walk does not depend on what cancelling
   does to the seat's list. The points kept here for offsets are dropped afterwards, which frees
   their ids for new touches. */
void tc_seat_touch_cancel(struct tc_server *server) {
    struct wlr_touch_point *point;
    struct wlr_surface *surfaces[16];
    int count = 0;
    wl_list_for_each(point, &server->seat->touch_state.touch_points, link) {
        if (point->surface && count < 16)
            surfaces[count++] = point->surface;
    }
    for (int i = 0; i < count; ++i)
        wlr_seat_touch_notify_cancel(server->seat, surfaces[i]);
    forget_touch_points(server);
}

/* wlroots 0.15 sends neither shape nor orientation: these go straight to the
 * point's client, and its frame follows. */
typedef void (*touch_send_fn)(struct wl_resource *touch, int32_t id, const double *values);

/* Returns true only if at least one touch object of the point's client is live and new enough for
   the event. */
static bool send_touch_detail(struct tc_server *server, int32_t id, int since,
                              touch_send_fn send, const double *values) {
    struct wlr_touch_point *point = wlr_seat_touch_get_point(server->seat, id);
    if (!point || !point->client)
        return false;
    bool sent = false;
    struct wl_resource *resource;
    wl_resource_for_each(resource, &point->client->touches) {
        if (wl_resource_get_user_data(resource) && wl_resource_get_version(resource) >= since) {
            send(resource, id, values);
            sent = true;
        }
    }
    if (sent) {
        /* The seat sends a frame only to clients marked as needing one. These events bypassed the
           seat, so the mark is set by hand; without it the client would never see the frame that
           completes them. */
        point->client->needs_touch_frame = true;
        wlr_seat_touch_notify_frame(server->seat);
    }
    return sent;
}

static void send_shape(struct wl_resource *touch, int32_t id, const double *values) {
    wl_touch_send_shape(touch, id, wl_fixed_from_double(values[0]),
                        wl_fixed_from_double(values[1]));
}

static void send_orientation(struct wl_resource *touch, int32_t id, const double *values) {
    wl_touch_send_orientation(touch, id, wl_fixed_from_double(values[0]));
}

bool tc_seat_touch_shape(struct tc_server *server, int32_t id, double major, double minor) {
    const double values[] = {major, minor};
    return send_touch_detail(server, id, WL_TOUCH_SHAPE_SINCE_VERSION, send_shape, values);
}

bool tc_seat_touch_orientation(struct tc_server *server, int32_t id, double degrees) {
    /* The address of the single double serves as an array of one value. */
    return send_touch_detail(server, id, WL_TOUCH_ORIENTATION_SINCE_VERSION, send_orientation,
                             &degrees);
}

/* ---- client requests ---- */

static void handle_cursor_surface_destroy(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_server *server = wl_container_of(listener, server, cursor_surface_destroy);
    wl_list_remove(&server->cursor_surface_destroy.link);
    /* Resetting the link keeps it removable at any time: handle_request_cursor and tc_seat_finish
       remove it without asking whether a surface is being watched. */
    wl_list_init(&server->cursor_surface_destroy.link);
    server->cursor_surface = NULL;
}

static void handle_request_cursor(struct wl_listener *listener, void *data) {
    struct tc_server *server = wl_container_of(listener, server, request_cursor);
    struct wlr_seat_pointer_request_set_cursor_event *event = data;
    /* Only the client under the pointer may set the cursor; requests from others are dropped. */
    if (event->seat_client != server->seat->pointer_state.focused_client)
        return;
    /* Stops watching the previous surface before the new one is stored, as the single listener can
       be on one signal only. A NULL surface is valid: nothing is watched, and pictures then show
       the built-in arrow. */
    wl_list_remove(&server->cursor_surface_destroy.link);
    wl_list_init(&server->cursor_surface_destroy.link);
    server->cursor_surface = event->surface;
    server->cursor_hotspot_x = event->hotspot_x;
    server->cursor_hotspot_y = event->hotspot_y;
    if (event->surface)
        wl_signal_add(&event->surface->events.destroy, &server->cursor_surface_destroy);
}

static void handle_request_selection(struct wl_listener *listener, void *data) {
    struct tc_server *server = wl_container_of(listener, server, request_selection);
    struct wlr_seat_request_set_selection_event *event = data;
    /* Must be compared before the seat takes the new source. A first selection does not count, a
       different source replacing it does, and so does clearing it with NULL; setting the same
       source again does not. */
    if (server->seat->selection_source && server->seat->selection_source != event->source)
        ++server->selections_replaced[0];
    wlr_seat_set_selection(server->seat, event->source, event->serial);
    tc_server_changed(server);
}

static void handle_request_primary_selection(struct wl_listener *listener, void *data) {
    struct tc_server *server = wl_container_of(listener, server, request_primary_selection);
    struct wlr_seat_request_set_primary_selection_event *event = data;
    /* Counts by the same rule as the clipboard, in the second slot. */
    if (server->seat->primary_selection_source &&
        server->seat->primary_selection_source != event->source)
        ++server->selections_replaced[1];
    wlr_seat_set_primary_selection(server->seat, event->source, event->serial);
    tc_server_changed(server);
}

/* A drag starts only from a live pointer or touch grab of its origin. */
static void handle_request_start_drag(struct wl_listener *listener, void *data) {
    struct tc_server *server = wl_container_of(listener, server, request_start_drag);
    struct wlr_seat_request_start_drag_event *event = data;
    struct wlr_touch_point *point = NULL;
    /* The serial must match a pointer or touch grab that began on the origin surface; the touch
       check also fills in the point that the drag will follow. A refused drag has its data source
       destroyed, if it carries one. */
    if (wlr_seat_validate_pointer_grab_serial(server->seat, event->origin, event->serial))
        wlr_seat_start_pointer_drag(server->seat, event->drag, event->serial);
    else if (wlr_seat_validate_touch_grab_serial(server->seat, event->origin, event->serial,
                                                 &point))
        wlr_seat_start_touch_drag(server->seat, event->drag, event->serial, point);
    else if (event->drag->source)
        wlr_data_source_destroy(event->drag->source);
    tc_server_changed(server);
}

static void handle_keyboard_key(struct wl_listener *listener, void *data) {
    struct tc_server *server = wl_container_of(listener, server, keyboard_key);
    struct wlr_event_keyboard_key *event = data;
    wlr_seat_keyboard_notify_key(server->seat, event->time_msec, event->keycode, event->state);
}

static void handle_keyboard_modifiers(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_server *server = wl_container_of(listener, server, keyboard_modifiers);
    wlr_seat_keyboard_notify_modifiers(server->seat, &server->keyboard->modifiers);
}

/* Adds a headless keyboard with a US layout and connects its signals to the seat. The seat must
   exist already, because the keyboard is attached to it at the end. */
static bool init_keyboard(struct tc_server *server) {
    struct wlr_input_device *device =
        wlr_headless_add_input_device(server->backend, WLR_INPUT_DEVICE_KEYBOARD);
    if (!device)
        return false;
    server->keyboard = device->keyboard;
    struct xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return false;
    const struct xkb_rule_names names = {.layout = "us"};
    struct xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, 0);
    /* The keymap holds its own reference to the context, and the keyboard likewise takes one to
       the keymap, so the local references are released at once, whatever the outcome. */
    xkb_context_unref(context);
    if (!keymap)
        return false;
    const bool set = wlr_keyboard_set_keymap(server->keyboard, keymap);
    xkb_keymap_unref(keymap);
    if (!set)
        return false;
    /* Client-side repeat would make key tests depend on timing. */
    wlr_keyboard_set_repeat_info(server->keyboard, 0, 0);
    server->keyboard_key.notify = handle_keyboard_key;
    wl_signal_add(&server->keyboard->events.key, &server->keyboard_key);
    server->keyboard_modifiers.notify = handle_keyboard_modifiers;
    wl_signal_add(&server->keyboard->events.modifiers, &server->keyboard_modifiers);
    wlr_seat_set_keyboard(server->seat, device);
    return true;
}

static void listen(struct wl_signal *signal, struct wl_listener *listener,
                   wl_notify_func_t notify) {
    listener->notify = notify;
    wl_signal_add(signal, listener);
}

bool tc_seat_init(struct tc_server *server) {
    /* Both links are set up before anything can fail, so tc_seat_finish can run even after a
       failed init. */
    wl_list_init(&server->touch_points);
    wl_list_init(&server->cursor_surface_destroy.link);
    server->cursor_surface_destroy.notify = handle_cursor_surface_destroy;
    server->seat = wlr_seat_create(server->display, "seat0");
    if (!server->seat || !init_keyboard(server))
        return false;
    wlr_seat_set_capabilities(server->seat, WL_SEAT_CAPABILITY_POINTER |
                                                WL_SEAT_CAPABILITY_KEYBOARD |
                                                WL_SEAT_CAPABILITY_TOUCH);
    listen(&server->seat->events.request_set_cursor, &server->request_cursor,
           handle_request_cursor);
    listen(&server->seat->events.request_set_selection, &server->request_selection,
           handle_request_selection);
    listen(&server->seat->events.request_set_primary_selection,
           &server->request_primary_selection, handle_request_primary_selection);
    listen(&server->seat->events.request_start_drag, &server->request_start_drag,
           handle_request_start_drag);
    tc_text_input_init(server);
    return true;
}

void tc_seat_finish(struct tc_server *server) {
    forget_touch_points(server);
    /* Unhooks from a cursor surface that may outlive the seat's use. With the link reset and the
       touch list empty, a second call does nothing. */
    wl_list_remove(&server->cursor_surface_destroy.link);
    wl_list_init(&server->cursor_surface_destroy.link);
}

/* The test compositor's state: one server per process. */
#pragma once

#include <stdbool.h>
#include <stdint.h>
#include <wayland-server-core.h>
#include <wlr/backend.h>
#include <wlr/render/allocator.h>
#include <wlr/render/wlr_renderer.h>
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_layer_shell_v1.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_scene.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_text_input_v3.h>
#include <wlr/types/wlr_xdg_shell.h>
#include <wlr/util/box.h>

/* Stacking order of the scene, bottom first. */
enum tc_stack {
    TC_STACK_BACKGROUND,
    TC_STACK_BOTTOM,
    TC_STACK_TOPLEVEL,
    TC_STACK_TOP,
    TC_STACK_OVERLAY,
    TC_STACK_LOCK,
    TC_STACK_COUNT
};

enum tc_role { TC_ROLE_TOPLEVEL, TC_ROLE_LAYER, TC_ROLE_LOCK };

enum tc_lock_state { TC_UNLOCKED, TC_LOCKING, TC_LOCKED };

struct tc_output {
    struct wl_list link; /* tc_server.outputs */
    struct tc_server *server;
    struct wlr_output *wlr_output;
    struct wlr_scene_output *scene_output;
    struct wlr_scene_rect *background;
    struct wlr_scene_rect *lock_cover;
    struct wlr_box usable; /* layout coordinates left by exclusive zones */
    bool lock_frame_rendered;
    bool frozen; /* shows no new frame: captures and frame callbacks wait */
    struct wl_listener frame;
    struct wl_listener destroy;
};

/* The frames (commits with a new buffer) a toplevel showed since its span
 * began (when it was made, or at the last `window SEL frames`), and the
 * longest time in the span without one. */
struct tc_frame_span {
    double since_ms;
    double last_ms; /* the last frame, or the span's start */
    double longest_ms;
    long count;
};

struct tc_window {
    struct wl_list link; /* tc_server.windows */
    struct tc_server *server;
    uint32_t id;
    enum tc_role role;
    struct wlr_surface *surface;
    struct wlr_xdg_toplevel *toplevel;
    struct wlr_layer_surface_v1 *layer;
    struct wl_resource *lock_resource; /* ext_session_lock_surface_v1 */
    uint32_t lock_serial;              /* last configure sent */
    bool lock_acked;
    struct wlr_scene_node *node;
    struct tc_output *output;
    int x, y; /* layout coordinates of the surface's origin */
    int configured_width, configured_height;
    bool configure_sent;
    bool closing; /* layer surface closed for want of room; arranged no more */
    bool mapped;
    bool placed;
    struct wl_listener surface_destroy; /* lock surfaces */
    struct wl_listener map;
    struct wl_listener unmap;
    struct wl_listener destroy;
    struct wl_listener commit;
    struct wl_listener request_state; /* toplevel maximise/fullscreen */
    struct wl_listener request_fullscreen;
    struct tc_frame_span frames;
};

/* What became of the last drag the compositor started. */
struct tc_drag_state {
    bool active;   /* the pointer still carries it */
    bool dropped;  /* released over a window that accepted it */
    bool finished; /* the window took the data and said so */
    char accepted[128]; /* the MIME type last accepted, "" for none */
    uint32_t action;    /* wl_data_device_manager dnd action chosen */
    struct wl_listener destroy;
    /* Sees the answers windows give to any drag (accept, set_actions) */
    struct wl_protocol_logger *answers;
};

struct tc_touch_point {
    struct wl_list link;
    int32_t id;
    double offset_x, offset_y; /* surface-local minus layout coordinates */
};

struct tc_server {
    struct wl_display *display;
    struct wl_event_loop *loop;
    struct wlr_backend *backend;
    struct wlr_renderer *renderer;
    struct wlr_allocator *allocator;
    struct wlr_output_layout *layout;
    struct wlr_scene *scene;
    struct wlr_scene_node *stack[TC_STACK_COUNT];
    struct wlr_xdg_shell *xdg_shell;
    struct wlr_layer_shell_v1 *layer_shell;
    struct wlr_seat *seat;
    struct wlr_keyboard *keyboard;
    struct wlr_text_input_manager_v3 *text_input_manager;
    bool text_input_withdrawn; /* its global was removed */
    struct wl_list outputs;
    struct wl_list windows;
    struct wl_list text_inputs; /* tc_text_input.link */
    struct wl_list touch_points;
    uint32_t next_window_id;
    float background[4];

    /* Size, scale and position the next new output gets. */
    int pending_output_x, pending_output_y;
    bool pending_output_placed;
    float pending_output_scale;

    double cursor_x, cursor_y;
    struct wlr_surface *cursor_surface; /* set by the focused client */
    int cursor_hotspot_x, cursor_hotspot_y;
    struct wl_listener cursor_surface_destroy;

    enum tc_lock_state lock_state;
    struct wl_resource *lock; /* the current locker's lock object */
    bool lock_confirmed;      /* "locked" was sent to it */

    struct wl_list fractional_scales; /* tc_fractional_scale.link */

    struct tc_drag_state drag;

    /* Clipboard, primary: selections a client set while another source
     * still held them, so that the seat had to cancel that one. */
    unsigned long selections_replaced[2];
    /* Read ends (int) of paste requests made for "clipboard hold" and not
     * read, so that their writers stay busy. */
    struct wl_array held_pastes;

    struct tc_control *control;
    struct wl_event_source *changed_idle;

    struct wl_listener new_output;
    struct wl_listener new_xdg_surface;
    struct wl_listener new_layer_surface;
    struct wl_listener new_text_input;
    struct wl_listener request_cursor;
    struct wl_listener request_selection;
    struct wl_listener request_primary_selection;
    struct wl_listener request_start_drag;
    struct wl_listener start_drag;
    struct wl_listener keyboard_key;
    struct wl_listener keyboard_modifiers;
};

/* Something clients or tests can observe changed: re-checks waits and
 * fractional scales once the current dispatch is over. */
void tc_server_changed(struct tc_server *server);

uint32_t tc_now_ms(void);
/* The monotonic clock in milliseconds, with their fractions. */
double tc_monotonic_ms(void);

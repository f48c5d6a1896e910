#pragma once

struct wl_compositor;
struct wl_data_device_manager;
struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zwlr_screencopy_manager_v1;
struct zxdg_output_manager_v1;

// The connection and the globals the session has bound; each client holds a
// copy, borrowed from the session, which alone destroys them.
struct WaylandGlobals {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    zwlr_layer_shell_v1* layer_shell = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    zwlr_screencopy_manager_v1* screencopy_manager = nullptr;
    wp_fractional_scale_manager_v1* fractional_scale_manager = nullptr;
    wp_viewporter* viewporter = nullptr;
    zxdg_output_manager_v1* xdg_output_manager = nullptr;
    wl_seat* seat = nullptr;
    wl_data_device_manager* data_device_manager = nullptr;
};

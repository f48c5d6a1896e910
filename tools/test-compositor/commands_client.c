/* client SEL; configure SEL W H [count N] [bursts B] */
#include "commands.h"

#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_layer_shell_v1.h>
#include <wlr/types/wlr_xdg_shell.h>

#include <linux/sockios.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>

struct resource_count {
    long long registries;
    long long objects;
};

static enum wl_iterator_result count_resource(struct wl_resource *resource, void *data) {
    struct resource_count *count = data;
    ++count->objects;
    if (strcmp(wl_resource_get_class(resource), "wl_registry") == 0)
        ++count->registries;
    return WL_ITERATOR_CONTINUE;
}

/* The objects the window's client holds on its connection. Registries can
 * only go with the connection, so their number is what the client ever made. */
void tc_cmd_client(struct tc_request *request) {
    if (!tc_arg_count(request, 2, 2))
        return;
    struct tc_window *window = tc_require_window(request, tc_arg(request, 1));
    if (!window)
        return;
    struct resource_count count = {0, 0};
    wl_client_for_each_resource(wl_resource_get_client(window->surface->resource), count_resource,
                                &count);
    tc_put_int(request, "registries", count.registries);
    tc_put_int(request, "objects", count.objects);
}

/* Waits until the client has read everything sent to it, without reading
 * what it sent: the compositor is busy between two bursts. */
bool tc_client_took_all(struct wl_display *display, int fd) {
    for (int waited_ms = 0; waited_ms < 10000; ++waited_ms) {
        wl_display_flush_clients(display);
        int unread = 0;
        if (ioctl(fd, SIOCOUTQ, &unread) < 0)
            return false;
        if (unread == 0)
            return true;
        poll(NULL, 0, 1);
    }
    return false;
}

static void send_burst(struct tc_request *request, struct tc_window *window, long width,
                       long height, long count) {
    for (long i = count - 1; i >= 0; --i) {
        const uint32_t w = (uint32_t)(width + i), h = (uint32_t)height;
        if (window->toplevel) {
            wlr_xdg_toplevel_set_size(window->toplevel->base, w, h);
            wl_event_loop_dispatch_idle(request->server->loop);
        } else {
            wlr_layer_surface_v1_configure(window->layer, w, h);
        }
    }
    if (window->layer) {
        /* Arranging again leaves the last size alone. */
        window->configured_width = (int)width;
        window->configured_height = (int)height;
    }
}

/* Configures a toplevel as an interactive resize does, or a layer surface
 * as an output changing size under it would: COUNT configures in one go,
 * the last of W x H, the ones before it a pixel wider each. Each is sent at
 * once: wlroots would merge the sizes set before it next goes idle. With
 * "bursts B" that goes B times, and between two bursts the compositor reads
 * nothing from the client until it has read the previous burst. */
void tc_cmd_configure(struct tc_request *request) {
    if (!tc_arg_count(request, 4, 8))
        return;
    struct tc_window *window = tc_require_window(request, tc_arg(request, 1));
    long width = 0, height = 0, count = 1, bursts = 1;
    if (!window || !tc_arg_int(request, 2, 1, 16384, &width) ||
        !tc_arg_int(request, 3, 1, 16384, &height))
        return;
    for (int i = 4; i < request->words.count; i += 2) {
        const char *option = tc_arg(request, i);
        long *value = strcmp(option, "count") == 0    ? &count
                      : strcmp(option, "bursts") == 0 ? &bursts
                                                      : NULL;
        if (!value) {
            tc_fail(request, "configure: unknown option %s (count, bursts)", option);
            return;
        }
        if (!tc_arg_int(request, i + 1, 1, 10000, value))
            return;
    }
    if (!window->toplevel && !window->layer) {
        tc_fail(request, "only toplevels and layer surfaces take a size; lock surfaces are arranged");
        return;
    }
    /* The descriptor, not the client: a client that dies meanwhile is freed. */
    const int fd = wl_client_get_fd(wl_resource_get_client(window->surface->resource));
    for (long burst = 0; burst < bursts; ++burst) {
        if (burst > 0 && !tc_client_took_all(request->server->display, fd)) {
            tc_fail(request, "configure: the client read nothing for 10 s");
            return;
        }
        send_burst(request, window, width, height, count);
    }
}

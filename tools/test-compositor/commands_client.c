/* client SEL; configure SEL W H [count N] */
#include "commands.h"

#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_xdg_shell.h>

#include <string.h>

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

/* Configures a toplevel as an interactive resize does: COUNT configures in
 * one go, the last of W x H, the ones before it a pixel wider each. Each is
 * sent at once: wlroots would merge the sizes set before it next goes idle. */
void tc_cmd_configure(struct tc_request *request) {
    if (!tc_arg_count(request, 4, 6))
        return;
    struct tc_window *window = tc_require_window(request, tc_arg(request, 1));
    long width = 0, height = 0, count = 1;
    if (!window || !tc_arg_int(request, 2, 1, 16384, &width) ||
        !tc_arg_int(request, 3, 1, 16384, &height))
        return;
    const char *option = tc_arg(request, 4);
    if (option && (strcmp(option, "count") != 0 || !tc_arg_count(request, 6, 6) ||
                   !tc_arg_int(request, 5, 1, 10000, &count))) {
        if (strcmp(option, "count") != 0)
            tc_fail(request, "configure: unknown option %s (count)", option);
        return;
    }
    if (!window->toplevel) {
        tc_fail(request, "only toplevels take a size; layer and lock surfaces are arranged");
        return;
    }
    for (long i = count - 1; i >= 0; --i) {
        wlr_xdg_toplevel_set_size(window->toplevel->base, (uint32_t)(width + i),
                                  (uint32_t)height);
        wl_event_loop_dispatch_idle(request->server->loop);
    }
}

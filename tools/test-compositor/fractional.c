/*
 * Offers the fractional scale protocol and tells clients which scale suits each surface.
 * manager_get_fractional_scale creates an object per surface and puts it on
 * server->fractional_scales; tc_fractional_refresh walks that list and sends a scale when it
 * differs from the last one sent. An object lives as long as its wl_resource, but its surface may
 * go first, and then it stays on the list without a surface until the client drops it.
 */
#include "fractional.h"

#include "fractional-scale-v1-protocol.h"

#include <math.h>
#include <stdlib.h>

struct tc_fractional_scale {
    struct wl_list link; /* tc_server.fractional_scales */
    struct wl_resource *resource;
    /* NULL once the surface is destroyed; surface_destroy is linked exactly while this is set. */
    struct wlr_surface *surface;
    uint32_t sent; /* 0 until the first preferred_scale */
    struct wl_listener surface_destroy;
};

float tc_surface_scale(struct wlr_surface *surface) {
    /* Starting at 0 tells "on no output" from a scale below 1: a single output at 0.5 gives 0.5,
       not 1. */
    float scale = 0.0f;
    struct wlr_surface_output *entry;
    wl_list_for_each(entry, &surface->current_outputs, link) {
        if (entry->output->scale > scale)
            scale = entry->output->scale;
    }
    return scale > 0.0f ? scale : 1.0f;
}

void tc_fractional_refresh(struct tc_server *server) {
    struct tc_fractional_scale *object;
    wl_list_for_each(object, &server->fractional_scales, link) {
        /* A surface on no output keeps the last scale it was sent instead of falling back to 1. */
        if (!object->surface || wl_list_empty(&object->surface->current_outputs))
            continue;
        /* Rounding matters: 1.3333 times 120 is 159.996, which must become 160, not 159. Comparing
           whole numbers also avoids resending for tiny float differences. */
        const uint32_t preferred = (uint32_t)lroundf(tc_surface_scale(object->surface) * 120.0f);
        if (preferred != object->sent) {
            object->sent = preferred;
            wp_fractional_scale_v1_send_preferred_scale(object->resource, preferred);
        }
    }
}

static void forget_surface(struct tc_fractional_scale *object) {
    if (!object->surface)
        return;
    /* Both the surface and the resource can trigger this, in either order; the null makes the
       second call return before it unlinks the listener again. */
    object->surface = NULL;
    wl_list_remove(&object->surface_destroy.link);
}

static void handle_surface_destroy(struct wl_listener *listener, void *data) {
    (void)data;
    struct tc_fractional_scale *object = wl_container_of(listener, object, surface_destroy);
    forget_surface(object);
}

static void scale_destroy_resource(struct wl_resource *resource) {
    struct tc_fractional_scale *object = wl_resource_get_user_data(resource);
    forget_surface(object);
    wl_list_remove(&object->link);
    free(object);
}

static void destroy_request(struct wl_client *client, struct wl_resource *resource) {
    (void)client;
    wl_resource_destroy(resource);
}

static const struct wp_fractional_scale_v1_interface scale_impl = {
    .destroy = destroy_request,
};

static bool surface_has_scale_object(struct tc_server *server, struct wlr_surface *surface) {
    struct tc_fractional_scale *object;
    /* Objects that lost their surface hold NULL and match nothing, and a destroyed object is off
       the list, so a client may ask again for the same surface. */
    wl_list_for_each(object, &server->fractional_scales, link) {
        if (object->surface == surface)
            return true;
    }
    return false;
}

static void manager_get_fractional_scale(struct wl_client *client, struct wl_resource *manager,
                                         uint32_t id, struct wl_resource *surface_resource) {
    struct tc_server *server = wl_resource_get_user_data(manager);
    struct wlr_surface *surface = wlr_surface_from_resource(surface_resource);
    if (surface_has_scale_object(server, surface)) {
        wl_resource_post_error(manager, WP_FRACTIONAL_SCALE_MANAGER_V1_ERROR_FRACTIONAL_SCALE_EXISTS,
                               "the surface already has a fractional scale object");
        return;
    }
    struct tc_fractional_scale *object = calloc(1, sizeof *object);
    struct wl_resource *resource =
        object ? wl_resource_create(client, &wp_fractional_scale_v1_interface,
                                    wl_resource_get_version(manager), id)
               : NULL;
    /* Covers both failures: without an object no resource is attempted, and free accepts the null. */
    if (!resource) {
        free(object);
        wl_client_post_no_memory(client);
        return;
    }
    object->resource = resource;
    object->surface = surface;
    object->surface_destroy.notify = handle_surface_destroy;
    wl_signal_add(&surface->events.destroy, &object->surface_destroy);
    wl_list_insert(&server->fractional_scales, &object->link);
    /* The destructor is attached last because scale_destroy_resource unlinks both the listener and
       the list entry, which must be in place by then. */
    wl_resource_set_implementation(resource, &scale_impl, object, scale_destroy_resource);
    tc_server_changed(server);
}

static const struct wp_fractional_scale_manager_v1_interface manager_impl = {
    .destroy = destroy_request,
    .get_fractional_scale = manager_get_fractional_scale,
};

static void bind_manager(struct wl_client *client, void *data, uint32_t version, uint32_t id) {
    struct wl_resource *resource =
        wl_resource_create(client, &wp_fractional_scale_manager_v1_interface, (int)version, id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    /* data is the server given to wl_global_create. The manager owns nothing, so it needs no
       destructor, and scale objects outlive it. */
    wl_resource_set_implementation(resource, &manager_impl, data, NULL);
}

void tc_fractional_init(struct tc_server *server) {
    wl_list_init(&server->fractional_scales);
    wl_global_create(server->display, &wp_fractional_scale_manager_v1_interface, 1, server,
                     bind_manager);
}

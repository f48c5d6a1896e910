#include "screencopy_dmabuf.h"

#include "wlr-screencopy-unstable-v1-protocol.h"

#include <drm_fourcc.h>

static void frame_copy(struct wl_client *client, struct wl_resource *frame,
                       struct wl_resource *buffer) {
    (void)client;
    (void)buffer;
    zwlr_screencopy_frame_v1_send_failed(frame);
}

static void frame_copy_with_damage(struct wl_client *client, struct wl_resource *frame,
                                   struct wl_resource *buffer) {
    frame_copy(client, frame, buffer);
}

static void destroy_request(struct wl_client *client, struct wl_resource *resource) {
    (void)client;
    wl_resource_destroy(resource);
}

static const struct zwlr_screencopy_frame_v1_interface frame_impl = {
    .copy = frame_copy,
    .destroy = destroy_request,
    .copy_with_damage = frame_copy_with_damage,
};

static void describe_frame(struct wl_client *client, struct wl_resource *manager, uint32_t id,
                           struct wl_resource *output_resource) {
    struct wlr_output *output = wlr_output_from_resource(output_resource);
    struct wl_resource *frame = wl_resource_create(client, &zwlr_screencopy_frame_v1_interface,
                                                   wl_resource_get_version(manager), id);
    if (!frame) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(frame, &frame_impl, NULL, NULL);
    if (!output) {
        zwlr_screencopy_frame_v1_send_failed(frame);
        return;
    }
    zwlr_screencopy_frame_v1_send_linux_dmabuf(frame, DRM_FORMAT_XRGB8888, (uint32_t)output->width,
                                               (uint32_t)output->height);
    zwlr_screencopy_frame_v1_send_buffer_done(frame);
}

static void capture_output(struct wl_client *client, struct wl_resource *manager, uint32_t id,
                           int32_t overlay_cursor, struct wl_resource *output) {
    (void)overlay_cursor;
    describe_frame(client, manager, id, output);
}

static void capture_output_region(struct wl_client *client, struct wl_resource *manager,
                                  uint32_t id, int32_t overlay_cursor, struct wl_resource *output,
                                  int32_t x, int32_t y, int32_t width, int32_t height) {
    (void)overlay_cursor;
    (void)x;
    (void)y;
    (void)width;
    (void)height;
    describe_frame(client, manager, id, output);
}

static const struct zwlr_screencopy_manager_v1_interface manager_impl = {
    .capture_output = capture_output,
    .capture_output_region = capture_output_region,
    .destroy = destroy_request,
};

static void bind_manager(struct wl_client *client, void *data, uint32_t version, uint32_t id) {
    (void)data;
    struct wl_resource *manager =
        wl_resource_create(client, &zwlr_screencopy_manager_v1_interface, (int)version, id);
    if (!manager) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(manager, &manager_impl, NULL, NULL);
}

void tc_screencopy_dmabuf_init(struct tc_server *server) {
    wl_global_create(server->display, &zwlr_screencopy_manager_v1_interface, 3, server,
                     bind_manager);
}

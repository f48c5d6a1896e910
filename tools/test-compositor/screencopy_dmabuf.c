#include "screencopy_dmabuf.h"

#include "wlr-screencopy-unstable-v1-protocol.h"

#include <drm_fourcc.h>
#include <stdlib.h>

/* What a frame was described as, for the redescribing copy. */
struct fake_frame {
    enum tc_screencopy_fake fake;
    uint32_t width;
    uint32_t height;
};

static void frame_copy(struct wl_client *client, struct wl_resource *frame,
                       struct wl_resource *buffer) {
    (void)client;
    (void)buffer;
    const struct fake_frame *state = wl_resource_get_user_data(frame);
    if (!state || state->fake != TC_SCREENCOPY_REDESCRIBED) {
        zwlr_screencopy_frame_v1_send_failed(frame);
        return;
    }
    const uint32_t width = state->width * 2, height = state->height * 2;
    zwlr_screencopy_frame_v1_send_buffer(frame, WL_SHM_FORMAT_XRGB8888, width, height, width * 4);
    zwlr_screencopy_frame_v1_send_flags(frame, 0);
    zwlr_screencopy_frame_v1_send_ready(frame, 0, 0, 0);
}

static void free_frame(struct wl_resource *frame) {
    free(wl_resource_get_user_data(frame));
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
    struct fake_frame *state = calloc(1, sizeof *state);
    if (!frame || !state) {
        free(state);
        wl_client_post_no_memory(client);
        return;
    }
    const enum tc_screencopy_fake *fake = wl_resource_get_user_data(manager);
    state->fake = *fake;
    wl_resource_set_implementation(frame, &frame_impl, state, free_frame);
    if (!output) {
        zwlr_screencopy_frame_v1_send_failed(frame);
        return;
    }
    state->width = (uint32_t)output->width;
    state->height = (uint32_t)output->height;
    if (state->fake == TC_SCREENCOPY_REDESCRIBED)
        zwlr_screencopy_frame_v1_send_buffer(frame, WL_SHM_FORMAT_XRGB8888, state->width,
                                             state->height, state->width * 4);
    else
        zwlr_screencopy_frame_v1_send_linux_dmabuf(frame, DRM_FORMAT_XRGB8888, state->width,
                                                   state->height);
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
    struct wl_resource *manager =
        wl_resource_create(client, &zwlr_screencopy_manager_v1_interface, (int)version, id);
    if (!manager) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(manager, &manager_impl, data, NULL);
}

void tc_screencopy_fake_init(struct tc_server *server, enum tc_screencopy_fake fake) {
    static enum tc_screencopy_fake chosen;
    chosen = fake;
    wl_global_create(server->display, &zwlr_screencopy_manager_v1_interface, 3, &chosen,
                     bind_manager);
}

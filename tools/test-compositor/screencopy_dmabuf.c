/*
 * Implements the server side of the wlr-screencopy protocol with answers chosen by a mode. A
 * client binds the manager and asks for a capture; describe_frame creates the frame object,
 * remembers the output's size and name, and announces a buffer type. A later copy request reaches
 * frame_copy, which fails, describes the buffer again or delivers real pixels through
 * tc_picture_read. The mode and server live in one static struct that managers and frames all
 * point to.
 */
#include "screencopy_dmabuf.h"

#include "wlr-screencopy-unstable-v1-protocol.h"

#include "output.h"
#include "pixels.h"

#include <drm_fourcc.h>
#include <stdlib.h>
#include <string.h>

/* Shared by pointer: it is the global's bind data, then each manager's user data, and from there
   each frame refers to it. */
struct fake_manager {
    enum tc_screencopy_fake fake;
    struct tc_server *server;
};

/* What a frame was described as, and what a copy of it reads. */
struct fake_frame {
    const struct fake_manager *manager;
    uint32_t width;
    uint32_t height;
    /* A copy of the name owned by the frame. The output is looked up again by name when the copy
       arrives, so no pointer to an output is held between the two requests. */
    char *output_name;
    bool overlay_cursor;
};

/* The output's picture into the client's buffer, when it is the
 * shared-memory buffer described. */
static bool copy_picture(const struct fake_frame *state, struct wl_resource *buffer) {
    struct wl_shm_buffer *shm = wl_shm_buffer_get(buffer);
    struct tc_output *output = tc_output_by_name(state->manager->server, state->output_name);
    /* wl_shm_buffer_get yields NULL for a buffer that is not shared memory, so that test has to
       come before the format and size are queried. */
    if (!shm || !output || wl_shm_buffer_get_format(shm) != WL_SHM_FORMAT_XRGB8888 ||
        wl_shm_buffer_get_width(shm) != (int32_t)state->width ||
        wl_shm_buffer_get_height(shm) != (int32_t)state->height)
        return false;
    struct tc_picture picture;
    if (!tc_picture_read(output, state->overlay_cursor, &picture))
        return false;
    /* The output may have changed its mode since the frame was described, so the size just read is
       compared with the promised one. On a mismatch nothing is written and the copy fails. */
    const bool fits =
        picture.width == (int)state->width && picture.height == (int)state->height;
    if (fits) {
        const size_t stride = (size_t)wl_shm_buffer_get_stride(shm);
        /* The access bracket lets libwayland handle the fault if the client has shrunk the memory
           behind its pool, which would otherwise kill the compositor with SIGBUS. */
        wl_shm_buffer_begin_access(shm);
        uint8_t *data = wl_shm_buffer_get_data(shm);
        for (int y = 0; y < picture.height; ++y)
            memcpy(data + (size_t)y * stride, picture.pixels + (size_t)y * (size_t)picture.width,
                   (size_t)picture.width * 4);
        wl_shm_buffer_end_access(shm);
    }
    tc_picture_free(&picture);
    return fits;
}

static void frame_copy(struct wl_client *client, struct wl_resource *frame,
                       struct wl_resource *buffer) {
    (void)client;
    (void)buffer;
    const struct fake_frame *state = wl_resource_get_user_data(frame);
    if (state && state->manager->fake == TC_SCREENCOPY_PICTURE) {
        if (copy_picture(state, buffer)) {
            zwlr_screencopy_frame_v1_send_flags(frame, 0);
            zwlr_screencopy_frame_v1_send_ready(frame, 0, 0, 0);
        } else {
            zwlr_screencopy_frame_v1_send_failed(frame);
        }
        return;
    }
    /* Frames in dmabuf-only mode end here: they were described, but a copy of them fails. */
    if (!state || state->manager->fake != TC_SCREENCOPY_REDESCRIBED) {
        zwlr_screencopy_frame_v1_send_failed(frame);
        return;
    }
    /* The second description contradicts the first: a frame announced as 100 by 50 is now 200 by
       100 with a stride of 800. Ready follows although no pixel was written to the client's
       buffer. */
    const uint32_t width = state->width * 2, height = state->height * 2;
    zwlr_screencopy_frame_v1_send_buffer(frame, WL_SHM_FORMAT_XRGB8888, width, height, width * 4);
    zwlr_screencopy_frame_v1_send_flags(frame, 0);
    zwlr_screencopy_frame_v1_send_ready(frame, 0, 0, 0);
}

/* Runs whenever the frame resource goes away, by the client's destroy request or by its
   disconnect. The name is still NULL if the frame failed before it was described, which free
   accepts. */
static void free_frame(struct wl_resource *frame) {
    struct fake_frame *state = wl_resource_get_user_data(frame);
    free(state->output_name);
    free(state);
}

/* Answers at once like a plain copy: it neither waits for damage nor reports any. */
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
                           struct wl_resource *output_resource, bool overlay_cursor) {
    struct wlr_output *output = wlr_output_from_resource(output_resource);
    struct wl_resource *frame = wl_resource_create(client, &zwlr_screencopy_frame_v1_interface,
                                                   wl_resource_get_version(manager), id);
    /* The zeroed memory leaves output_name NULL, which free_frame relies on when the frame fails
       early. */
    struct fake_frame *state = calloc(1, sizeof *state);
    if (!frame || !state) {
        free(state);
        wl_client_post_no_memory(client);
        return;
    }
    state->manager = wl_resource_get_user_data(manager);
    state->overlay_cursor = overlay_cursor;
    /* From here the resource owns the state and free_frame releases it. This precedes the check of
       the output so that even a failed frame can take the client's destroy request. */
    wl_resource_set_implementation(frame, &frame_impl, state, free_frame);
    if (!output) {
        zwlr_screencopy_frame_v1_send_failed(frame);
        return;
    }
    state->width = (uint32_t)output->width;
    state->height = (uint32_t)output->height;
    state->output_name = strdup(output->name);
    /* Both other modes start with the same shared-memory description and differ only once the copy
       is requested. */
    if (state->manager->fake != TC_SCREENCOPY_DMABUF_ONLY)
        zwlr_screencopy_frame_v1_send_buffer(frame, WL_SHM_FORMAT_XRGB8888, state->width,
                                             state->height, state->width * 4);
    else
        zwlr_screencopy_frame_v1_send_linux_dmabuf(frame, DRM_FORMAT_XRGB8888, state->width,
                                                   state->height);
    zwlr_screencopy_frame_v1_send_buffer_done(frame);
}

static void capture_output(struct wl_client *client, struct wl_resource *manager, uint32_t id,
                           int32_t overlay_cursor, struct wl_resource *output) {
    describe_frame(client, manager, id, output, overlay_cursor != 0);
}

static void capture_output_region(struct wl_client *client, struct wl_resource *manager,
                                  uint32_t id, int32_t overlay_cursor, struct wl_resource *output,
                                  int32_t x, int32_t y, int32_t width, int32_t height) {
    (void)x;
    (void)y;
    (void)width;
    (void)height;
    /* The region is ignored, so the client is offered a buffer for the whole output. */
    describe_frame(client, manager, id, output, overlay_cursor != 0);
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
    /* No destructor is given, because data is the static struct shared by all managers and must
       not be freed with one of them. */
    wl_resource_set_implementation(manager, &manager_impl, data, NULL);
}

void tc_screencopy_fake_init(struct tc_server *server, enum tc_screencopy_fake fake) {
    /* Static because the global and its frames keep the pointer after this function returns. There
       is one instance, so another call would change the mode for existing frames too. */
    static struct fake_manager chosen;
    chosen.fake = fake;
    chosen.server = server;
    wl_global_create(server->display, &zwlr_screencopy_manager_v1_interface, 3, &chosen,
                     bind_manager);
}

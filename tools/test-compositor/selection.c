#include "selection.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wlr/types/wlr_data_device.h>
#include <wlr/types/wlr_primary_selection.h>

struct text_source {
    struct wlr_data_source clipboard;
    struct wlr_primary_selection_source primary;
    char *text;
};

/* The reader is a client that drains the pipe as it is filled; texts are
 * small, so writing it in one go is fine. */
void tc_write_text_to(const char *text, int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t written = write(fd, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        text += written;
        left -= (size_t)written;
    }
    close(fd);
}

static void clipboard_send(struct wlr_data_source *source, const char *mime_type, int32_t fd) {
    (void)mime_type;
    struct text_source *owner = wl_container_of(source, owner, clipboard);
    tc_write_text_to(owner->text, fd);
}

static void clipboard_destroy(struct wlr_data_source *source) {
    struct text_source *owner = wl_container_of(source, owner, clipboard);
    free(owner->text);
    free(owner);
}

static void primary_send(struct wlr_primary_selection_source *source, const char *mime_type,
                         int32_t fd) {
    (void)mime_type;
    struct text_source *owner = wl_container_of(source, owner, primary);
    tc_write_text_to(owner->text, fd);
}

static void primary_destroy(struct wlr_primary_selection_source *source) {
    struct text_source *owner = wl_container_of(source, owner, primary);
    free(owner->text);
    free(owner);
}

static const struct wlr_data_source_impl clipboard_impl = {
    .send = clipboard_send,
    .destroy = clipboard_destroy,
};

static const struct wlr_primary_selection_source_impl primary_impl = {
    .send = primary_send,
    .destroy = primary_destroy,
};

static bool add_types(struct wl_array *types, const char *const *mime_types, int count) {
    for (int i = 0; i < count; ++i) {
        char **slot = wl_array_add(types, sizeof *slot);
        if (!slot || !(*slot = strdup(mime_types[i])))
            return false;
    }
    return true;
}

bool tc_selection_set(struct tc_server *server, enum tc_selection which, const char *text,
                      const char *const *mime_types, int count) {
    struct text_source *owner = calloc(1, sizeof *owner);
    if (!owner)
        return false;
    owner->text = strdup(text);
    const uint32_t serial = wl_display_next_serial(server->display);
    if (which == TC_CLIPBOARD) {
        wlr_data_source_init(&owner->clipboard, &clipboard_impl);
        if (!owner->text || !add_types(&owner->clipboard.mime_types, mime_types, count)) {
            wlr_data_source_destroy(&owner->clipboard);
            return false;
        }
        wlr_seat_set_selection(server->seat, &owner->clipboard, serial);
    } else {
        wlr_primary_selection_source_init(&owner->primary, &primary_impl);
        if (!owner->text || !add_types(&owner->primary.mime_types, mime_types, count)) {
            wlr_primary_selection_source_destroy(&owner->primary);
            return false;
        }
        wlr_seat_set_primary_selection(server->seat, &owner->primary, serial);
    }
    tc_server_changed(server);
    return true;
}

void tc_selection_clear(struct tc_server *server, enum tc_selection which) {
    const uint32_t serial = wl_display_next_serial(server->display);
    if (which == TC_CLIPBOARD)
        wlr_seat_set_selection(server->seat, NULL, serial);
    else
        wlr_seat_set_primary_selection(server->seat, NULL, serial);
    tc_server_changed(server);
}

struct wl_array *tc_selection_types(struct tc_server *server, enum tc_selection which) {
    if (which == TC_CLIPBOARD)
        return server->seat->selection_source ? &server->seat->selection_source->mime_types : NULL;
    return server->seat->primary_selection_source
               ? &server->seat->primary_selection_source->mime_types
               : NULL;
}

bool tc_selection_send(struct tc_server *server, enum tc_selection which, const char *mime_type,
                       int fd) {
    if (which == TC_CLIPBOARD && server->seat->selection_source) {
        wlr_data_source_send(server->seat->selection_source, mime_type, fd);
        return true;
    }
    if (which == TC_PRIMARY && server->seat->primary_selection_source) {
        wlr_primary_selection_source_send(server->seat->primary_selection_source, mime_type, fd);
        return true;
    }
    close(fd);
    return false;
}

/*
 * Offers the compositor's own text as the clipboard or primary selection, and hands paste requests
 * to whichever source holds the selection. An offered text lives in a text_source, which the seat
 * reaches through the callbacks of the embedded wlroots source. A paste copies the text into a
 * separate text_writer, which fills the pipe as far as it will go and leaves the rest to the event
 * loop. A writer can therefore outlive the selection it was started from.
 */
#include "selection.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wlr/types/wlr_data_device.h>
#include <wlr/types/wlr_primary_selection.h>

/* Only the embedded source for the chosen selection is initialised. The callbacks get back from it
   to the whole struct with wl_container_of, so both must stay members by value. */
struct text_source {
    struct wlr_data_source clipboard;
    struct wlr_primary_selection_source primary;
    struct tc_server *server;
    char *text;
};

/* One text on its way into a reader's pipe. */
struct text_writer {
    int fd;
    char *text;
    size_t size;
    size_t written;
    /* NULL until the first write attempt has left something over. */
    struct wl_event_source *source;
    struct wl_listener loop_destroyed;
};

/* Unlinks loop_destroyed unconditionally, so it may only be called once that listener is on the
   loop. The event source goes before the descriptor it watches. */
static void end_writer(struct text_writer *writer) {
    if (writer->source)
        wl_event_source_remove(writer->source);
    wl_list_remove(&writer->loop_destroyed.link);
    close(writer->fd);
    free(writer->text);
    free(writer);
}

/* Writes what the pipe takes now; true when nothing is left to do (all
 * written, or the reader is gone). */
static bool write_some(struct text_writer *writer) {
    /* With 100000 bytes of text and room for 65536 in the pipe, the first call stops at written =
       65536 and returns false; the next goes on from there. Empty text skips the loop and counts
       as done. */
    while (writer->written < writer->size) {
        const ssize_t written =
            write(writer->fd, writer->text + writer->written, writer->size - writer->written);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN)
            return false;
        if (written <= 0)
            return true;
        writer->written += (size_t)written;
    }
    return true;
}

/* The mask can be ignored: after a hangup or error the next write fails, and that ends the writer
   too. */
static int handle_writable(int fd, uint32_t mask, void *data) {
    (void)fd;
    (void)mask;
    struct text_writer *writer = data;
    if (write_some(writer))
        end_writer(writer);
    return 0;
}

/* Whatever is still unwritten is dropped, and closing the pipe gives the reader an end of file. */
static void handle_loop_destroyed(struct wl_listener *listener, void *data) {
    (void)data;
    struct text_writer *writer = wl_container_of(listener, writer, loop_destroyed);
    end_writer(writer);
}

/* The reader may be a client that waits for the compositor before it reads
 * (a round trip after asking for the paste), so a text longer than the
 * pipe holds is written as the pipe drains, never in one blocking go. */
void tc_write_text_to(struct tc_server *server, const char *text, int fd) {
    struct text_writer *writer = calloc(1, sizeof *writer);
    const int flags = fcntl(fd, F_GETFL);
    /* The copy of the text is made last, so a failure at any step leaves only the writer itself to
       free. The descriptor was taken over by the call and is closed here as well. */
    if (!writer || flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
        !(writer->text = strdup(text))) {
        free(writer);
        close(fd);
        return;
    }
    writer->fd = fd;
    writer->size = strlen(text);
    writer->loop_destroyed.notify = handle_loop_destroyed;
    /* Must come before the first write, because end_writer unlinks this listener even when the
       text fits in one go. */
    wl_event_loop_add_destroy_listener(server->loop, &writer->loop_destroyed);
    /* Short texts finish here without the event loop ever seeing the descriptor. */
    if (write_some(writer) ||
        !(writer->source = wl_event_loop_add_fd(server->loop, fd, WL_EVENT_WRITABLE,
                                                handle_writable, writer)))
        end_writer(writer);
}

static void clipboard_send(struct wlr_data_source *source, const char *mime_type, int32_t fd) {
    (void)mime_type;
    /* The same text goes out whatever MIME type was asked for. */
    struct text_source *owner = wl_container_of(source, owner, clipboard);
    tc_write_text_to(owner->server, owner->text, fd);
}

/* wlroots frees the MIME type strings itself; the text and the struct around the source are left
   to this callback. Writers under way have their own copy of the text. */
static void clipboard_destroy(struct wlr_data_source *source) {
    struct text_source *owner = wl_container_of(source, owner, clipboard);
    free(owner->text);
    free(owner);
}

static void primary_send(struct wlr_primary_selection_source *source, const char *mime_type,
                         int32_t fd) {
    (void)mime_type;
    struct text_source *owner = wl_container_of(source, owner, primary);
    tc_write_text_to(owner->server, owner->text, fd);
}

/* The primary source is not the first member, so freeing the source pointer itself would miss the
   start of the allocation. */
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

/* The strings are copied because wlroots frees them along with the source. After a failure the
   caller destroys the source, which releases the entries added so far; a slot whose copy failed
   holds NULL. */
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
    owner->server = server;
    /* Checked only after the source is initialised, so that a failure can go through the source's
       destroy callback, which frees owner and text together. */
    owner->text = strdup(text);
    const uint32_t serial = wl_display_next_serial(server->display);
    if (which == TC_CLIPBOARD) {
        wlr_data_source_init(&owner->clipboard, &clipboard_impl);
        if (!owner->text || !add_types(&owner->clipboard.mime_types, mime_types, count)) {
            wlr_data_source_destroy(&owner->clipboard);
            return false;
        }
        /* From here the seat owns the source and destroys it when another selection takes its
           place. */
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

/* Drops the current selection whether it came from a client or from tc_selection_set. */
void tc_selection_clear(struct tc_server *server, enum tc_selection which) {
    const uint32_t serial = wl_display_next_serial(server->display);
    if (which == TC_CLIPBOARD)
        wlr_seat_set_selection(server->seat, NULL, serial);
    else
        wlr_seat_set_primary_selection(server->seat, NULL, serial);
    tc_server_changed(server);
}

/* The array belongs to the live source, so the pointer is good only until the selection changes. */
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
    /* No source took the descriptor, so it is closed here; the reader then gets an end of file
       instead of waiting. */
    close(fd);
    return false;
}

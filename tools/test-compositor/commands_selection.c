/* clipboard|primary set TEXT [MIME...] | repeat COUNT TEXT [MIME...] | get MIME
 * | types | clear | replaced | hold MIME COUNT | held | release */
#include "commands.h"

#include "selection.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Sets, reads and inspects the clipboard and the primary selection, with one dispatcher serving
   both through a selection argument. Reading is asynchronous: a pipe's write end goes to the
   selection's owner, the event loop collects the bytes from the other end, and the deferred
   request answers once the writer has closed. Held pastes use the same kind of pipe but are kept
   unread in a server-wide array, so they outlive their request until they are released. Offered
   text is either taken from the command or built by repetition. */
enum { READ_TIMEOUT_MS = 5000, MAX_TEXT = 60000, MAX_REPEATED = 64 << 20 };

/* Used when a command names no types. The number of entries is written out as 5 in offer_text, so
   the two must change together. */
static const char *const default_types[] = {"text/plain;charset=utf-8", "text/plain",
                                            "UTF8_STRING", "TEXT", "STRING"};

struct selection_read {
    int fd;
    /* NULL once the source has been removed, which keeps free_read from removing it again. */
    struct wl_event_source *source;
    struct tc_server *server;
    FILE *text;
    /* Buffer of the memory stream in text. The pointer and size are dependable after a flush or
       close of the stream, and the buffer must be freed separately. */
    char *data;
    size_t size;
    bool done;
};

/* Copes with a read at any stage, half set up, waiting or finished. The source goes before its
   descriptor is closed, and the stream is closed before its buffer is freed, because closing may
   still write to it. */
static void free_read(void *state) {
    struct selection_read *read_state = state;
    if (read_state->source)
        wl_event_source_remove(read_state->source);
    if (read_state->fd >= 0)
        close(read_state->fd);
    if (read_state->text)
        fclose(read_state->text);
    free(read_state->data);
    free(read_state);
}

static int handle_readable(int fd, uint32_t mask, void *data) {
    (void)mask;
    struct selection_read *state = data;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    /* Nothing to read yet or an interrupted call is no end of the data, so the source stays and
       the handler runs again later. */
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    /* At most 4096 bytes are taken per call. The event loop reports the descriptor again while
       more is waiting, so a long paste does not block the server. */
    if (got > 0) {
        fwrite(buffer, 1, (size_t)got, state->text);
        return 0;
    }
    /* Zero bytes mean that the writer closed, and other errors end the read as well. The source
       must go now, since a pipe at its end stays ready and would call this handler without pause. */
    wl_event_source_remove(state->source);
    state->source = NULL;
    /* Set before tc_server_changed, so a check made from that call already sees the finished read. */
    state->done = true;
    tc_server_changed(state->server);
    return 0;
}

static bool read_finished(struct tc_request *request) {
    struct selection_read *state = request->state;
    if (!state->done)
        return false;
    /* Closing the stream completes data and ends it with a null byte, so it must come before the
       text is used. Clearing the pointer stops free_read from closing it twice. */
    fclose(state->text);
    state->text = NULL;
    tc_put_text(request, "text", state->data);
    return true;
}

static bool offers(struct wl_array *types, const char *mime_type) {
    char **type;
    wl_array_for_each(type, types) {
        if (strcmp(*type, mime_type) == 0)
            return true;
    }
    return false;
}

static void get_selection(struct tc_request *request, enum tc_selection which) {
    const char *mime_type = tc_arg(request, 2);
    struct wl_array *types = tc_selection_types(request->server, which);
    /* An owner may never answer for a type it did not offer, so the request fails here instead of
       waiting for the timeout. */
    if (!types || !offers(types, mime_type)) {
        tc_fail(request, "the selection does not offer %s", mime_type);
        return;
    }
    struct selection_read *state = calloc(1, sizeof *state);
    int fds[2];
    /* The read end must not block, because it is read on the server's event loop. */
    if (!state || pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        free(state);
        tc_fail(request, "could not make a pipe");
        return;
    }
    state->fd = fds[0];
    state->server = request->server;
    /* From here on free_read owns the state and the read end, so the failure path below closes
       just the write end by hand. */
    request->state = state;
    request->free_state = free_read;
    state->text = open_memstream(&state->data, &state->size);
    state->source = wl_event_loop_add_fd(request->server->loop, fds[0], WL_EVENT_READABLE,
                                         handle_readable, state);
    if (!state->text || !state->source) {
        close(fds[1]);
        tc_fail(request, "could not watch the pipe");
        return;
    }
    /* The write end is handed over and not closed here. The reader sees the end of the data when
       the last copy of it is closed. */
    tc_selection_send(request->server, which, mime_type, fds[1]);
    tc_defer(request, read_finished, READ_TIMEOUT_MS);
}

/* Asks the selection's owner for COUNT pastes and reads none of them, as a
 * peer asking in a loop would. */
static void hold_pastes(struct tc_request *request, enum tc_selection which) {
    const char *mime_type = tc_arg(request, 2);
    long count = 0;
    if (!tc_arg_int(request, 3, 1, 1000, &count))
        return;
    for (long i = 0; i < count; ++i) {
        int fds[2];
        int *held = NULL;
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            tc_fail(request, "could not make a pipe");
            return;
        }
        /* The slot is filled at once because the next wl_array_add may move the array. Until the
           descriptor is stored there, both pipe ends must be closed by hand on failure. */
        if (!(held = wl_array_add(&request->server->held_pastes, sizeof *held))) {
            close(fds[0]);
            close(fds[1]);
            tc_fail(request, "out of memory");
            return;
        }
        *held = fds[0];
        /* The read end is already in the array by now, so release_held closes it even when this
           request fails midway. */
        if (!tc_selection_send(request->server, which, mime_type, fds[1])) {
            tc_fail(request, "there is no selection");
            return;
        }
    }
}

/* The held requests: open ones (their writer has not closed, or left
 * unread bytes) and ended ones (closed without a byte: refused). */
static void count_held(struct tc_request *request) {
    long long open = 0, ended = 0;
    int *fd;
    wl_array_for_each(fd, &request->server->held_pastes) {
        struct pollfd poll_fd = {.fd = *fd, .events = POLLIN};
        char byte;
        /* A hangup alone does not prove an empty paste, as it is also reported while bytes are
           waiting. The read decides: 0 bytes is ended, 1 byte is open. The zero timeout keeps poll
           from waiting. */
        if (poll(&poll_fd, 1, 0) == 1 && (poll_fd.revents & POLLHUP) &&
            read(*fd, &byte, 1) == 0)
            ++ended;
        else
            ++open;
    }
    tc_put_int(request, "open", open);
    tc_put_int(request, "ended", ended);
}

static void release_held(struct tc_server *server) {
    int *fd;
    wl_array_for_each(fd, &server->held_pastes) close(*fd);
    /* Release frees the storage but leaves the array unfit for use, so it is set up again for the
       next hold. */
    wl_array_release(&server->held_pastes);
    wl_array_init(&server->held_pastes);
}

/* Offers text under the types from word `first_type` on (the defaults when
 * there are none). */
static void offer_text(struct tc_request *request, enum tc_selection which, const char *text,
                       int first_type) {
    /* For "clipboard set hi text/html" there are 4 words and first_type is 3, so one type is
       offered. A count of 0 selects the defaults. */
    const int count = request->words.count - first_type;
    const char *const *chosen = (const char *const *)request->words.items + first_type;
    if (!tc_selection_set(request->server, which, text, count ? chosen : default_types,
                          count ? count : 5))
        tc_fail(request, "out of memory");
}

/* TEXT COUNT times over: longer texts than a command line carries. */
static void offer_repeated(struct tc_request *request, enum tc_selection which) {
    long count = 0;
    if (!tc_arg_int(request, 2, 1, MAX_REPEATED, &count))
        return;
    const char *text = tc_arg(request, 3);
    const size_t length = strlen(text);
    /* The limit applies to the whole result: "abc" 1000 times is 3000 bytes, for which 3001 are
       allocated to fit the terminator. */
    if (length == 0 || length * (size_t)count > MAX_REPEATED) {
        tc_fail(request, "the text is empty or longer than %d bytes repeated", MAX_REPEATED);
        return;
    }
    char *repeated = malloc(length * (size_t)count + 1);
    if (!repeated) {
        tc_fail(request, "out of memory");
        return;
    }
    for (long i = 0; i < count; ++i)
        memcpy(repeated + (size_t)i * length, text, length);
    repeated[length * (size_t)count] = '\0';
    offer_text(request, which, repeated, 4);
    /* The buffer goes as soon as the offer is made, so tc_selection_set must not rely on this
       pointer after it returns. */
    free(repeated);
}

static void run_selection(struct tc_request *request, enum tc_selection which) {
    const char *action = tc_arg(request, 1);
    struct wl_array *types = NULL;
    /* The count is checked within the condition, before the branch uses its words. Both set and
       repeat leave room for 17 types. */
    if (action && strcmp(action, "set") == 0 && tc_arg_count(request, 3, 20)) {
        const char *text = tc_arg(request, 2);
        if (strlen(text) > MAX_TEXT)
            tc_fail(request, "the text is longer than %d bytes", MAX_TEXT);
        else
            offer_text(request, which, text, 3);
    } else if (action && strcmp(action, "repeat") == 0 && tc_arg_count(request, 4, 21)) {
        offer_repeated(request, which);
    } else if (action && strcmp(action, "get") == 0 && tc_arg_count(request, 3, 3)) {
        get_selection(request, which);
    } else if (action && strcmp(action, "types") == 0 && tc_arg_count(request, 2, 2)) {
        /* With no selection the answer is simply without words, not a failure, unlike get. */
        if ((types = tc_selection_types(request->server, which))) {
            char **type;
            wl_array_for_each(type, types) tc_put_word(request, *type);
        }
    } else if (action && strcmp(action, "clear") == 0 && tc_arg_count(request, 2, 2)) {
        tc_selection_clear(request->server, which);
    } else if (action && strcmp(action, "replaced") == 0 && tc_arg_count(request, 2, 2)) {
        tc_put_int(request, "count", (long long)request->server->selections_replaced[which]);
    } else if (action && strcmp(action, "hold") == 0 && tc_arg_count(request, 4, 4)) {
        hold_pastes(request, which);
    } else if (action && strcmp(action, "held") == 0 && tc_arg_count(request, 2, 2)) {
        count_held(request);
    } else if (action && strcmp(action, "release") == 0 && tc_arg_count(request, 2, 2)) {
        release_held(request->server);
    } else {
        tc_fail(request,
                "%s: set TEXT [MIME...], repeat COUNT TEXT [MIME...], get MIME, types, clear, "
                "replaced, hold MIME COUNT, held or release",
                request->words.items[0]);
    }
}

void tc_cmd_clipboard(struct tc_request *request) {
    run_selection(request, TC_CLIPBOARD);
}

void tc_cmd_primary(struct tc_request *request) {
    run_selection(request, TC_PRIMARY);
}

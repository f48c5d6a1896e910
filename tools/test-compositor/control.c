/*
 * Serves a line-based command protocol on a Unix stream socket, driven by the server's event loop.
 * Bytes from a client gather in its connection's input; process_input cuts them into lines, and
 * run_line turns each into a request for the command named by its first word. A request is
 * answered and freed at once, or parked as the connection's pending one by tc_defer until its
 * check passes or its timer fires. While one is pending, later lines stay buffered, which keeps
 * answers in command order. Closing a connection frees its pending request unanswered.
 */
#include "control.h"

#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

/* Limit in bytes (1048576) on what a connection may have buffered, including commands queued
   behind a pending one; handle_readable closes a connection that would exceed it. */
enum { MAX_LINE = 1 << 20 };

/* One accepted client. pending, check and timer form a group that tc_defer sets and end_deferred
   clears; a non-null pending is what holds back the next line. */
struct tc_connection {
    struct wl_list link; /* tc_control.connections */
    struct tc_control *control;
    int fd;
    struct wl_event_source *source;
    /* Raw bytes without a terminator; only the first input_size of them are valid. */
    char *input;
    size_t input_size;
    struct tc_request *pending; /* a deferred command */
    tc_check_fn check;
    struct wl_event_source *timer;
};

struct tc_control {
    struct tc_server *server;
    int fd;
    /* Own copy, kept so that tc_control_stop can remove the socket file. */
    char *path;
    struct wl_event_source *source;
    struct wl_list connections;
};

static void close_connection(struct tc_connection *connection);
static void process_input(struct tc_connection *connection);

/* ---- answers ---- */

void tc_fail(struct tc_request *request, const char *format, ...) {
    /* The first failure wins, so a precise reason is not replaced by a later one, such as the
       "timeout" from handle_timeout. */
    if (request->error)
        return;
    va_list args;
    va_start(args, format);
    /* After a failed vasprintf the pointer's content is undefined, so it is reset for the fallback
       below to notice. */
    if (vasprintf(&request->error, format, args) < 0)
        request->error = NULL;
    va_end(args);
    if (!request->error)
        request->error = strdup("out of memory");
}

void tc_put_int(struct tc_request *request, const char *key, long long value) {
    fprintf(request->fields, " %s=%lld", key, value);
}

void tc_put_double(struct tc_request *request, const char *key, double value) {
    fprintf(request->fields, " %s=%g", key, value);
}

void tc_put_text(struct tc_request *request, const char *key, const char *value) {
    fprintf(request->fields, " %s=", key);
    tc_write_word(request->fields, value ? value : "");
}

void tc_put_word(struct tc_request *request, const char *word) {
    fputc(' ', request->fields);
    tc_write_word(request->fields, word);
}

static void send_all(int fd, const char *data, size_t size) {
    while (size > 0) {
        /* send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished peer
           into an error return; otherwise SIGPIPE would by default end the process. */
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return; /* the peer went; its connection closes on the next read */
        data += sent;
        size -= (size_t)sent;
    }
}

static void free_request(struct tc_request *request) {
    if (request->free_state)
        request->free_state(request->state);
    /* The stream is closed before its buffer is freed, because closing a memory stream still
       flushes into fields_text and updates it. */
    if (request->fields)
        fclose(request->fields);
    free(request->fields_text);
    free(request->error);
    tc_words_free(&request->words);
    free(request);
}

/* Writes the one answer line and frees the request, so callers must not touch it afterwards.
   Fields gathered before a failure are dropped. Each field brings its own leading blank, so "
   width=80" becomes "ok width=80". */
static void answer(struct tc_request *request) {
    /* fields_text and fields_size are only up to date after a flush or close of the memory stream. */
    fflush(request->fields);
    struct tc_connection *connection = request->connection;
    if (request->error) {
        send_all(connection->fd, "error ", 6);
        send_all(connection->fd, request->error, strlen(request->error));
    } else {
        send_all(connection->fd, "ok", 2);
        send_all(connection->fd, request->fields_text, request->fields_size);
    }
    send_all(connection->fd, "\n", 1);
    free_request(request);
}

/* ---- arguments ---- */

const char *tc_arg(struct tc_request *request, int index) {
    return index < request->words.count ? request->words.items[index] : NULL;
}

/* min and max include the command's own name, which is word 0. */
bool tc_arg_count(struct tc_request *request, int min, int max) {
    const int given = request->words.count;
    if (given >= min && given <= max)
        return true;
    tc_fail(request, "%s: expected %d to %d words, got %d", request->words.items[0], min, max,
            given);
    return false;
}

bool tc_arg_int(struct tc_request *request, int index, long min, long max, long *value) {
    const char *text = tc_arg(request, index);
    char *end = NULL;
    /* strtol reports overflow through errno and does not clear it on success, so an older value
       would reject a good number. */
    errno = 0;
    const long parsed = text ? strtol(text, &end, 10) : 0;
    /* The whole word must be used up: "12px" leaves end at 'p' and is refused. The empty word
       needs its own test, since end then already points at the terminator. On failure *value stays
       as the caller set it. */
    if (!text || *text == '\0' || *end != '\0' || errno || parsed < min || parsed > max) {
        tc_fail(request, "expected a whole number from %ld to %ld, got %s", min, max,
                text ? text : "nothing");
        return false;
    }
    *value = parsed;
    return true;
}

bool tc_arg_double(struct tc_request *request, int index, double *value) {
    const char *text = tc_arg(request, index);
    char *end = NULL;
    const double parsed = text ? strtod(text, &end) : 0;
    /* isfinite refuses "inf" and "nan", and also "1e999", which strtod turns into infinity. */
    if (!text || *text == '\0' || *end != '\0' || !isfinite(parsed)) {
        tc_fail(request, "expected a number, got %s", text ? text : "nothing");
        return false;
    }
    *value = parsed;
    return true;
}

bool tc_arg_size(struct tc_request *request, int index, int *width, int *height) {
    const char *text = tc_arg(request, index);
    int consumed = 0;
    /* %n stores how many characters were read and does not count in sscanf's result, so 2 is a
       full match. "800x600" gives consumed 7, where the text ends; "800x600px" stops at 'p' and
       fails. On failure width and height may already have been written. */
    if (!text || sscanf(text, "%dx%d%n", width, height, &consumed) != 2 ||
        text[consumed] != '\0' || *width < 1 || *height < 1 || *width > 16384 ||
        *height > 16384) {
        tc_fail(request, "expected a size WIDTHxHEIGHT (1 to 16384), got %s",
                text ? text : "nothing");
        return false;
    }
    return true;
}

/* ---- deferred commands ---- */

static void end_deferred(struct tc_connection *connection) {
    struct tc_request *request = connection->pending;
    /* The connection is released before the answer goes out, because process_input below runs
       lines only while pending is null, and one of them may defer and fill these members again. */
    connection->pending = NULL;
    connection->check = NULL;
    /* A timer source stays registered after firing, so it is removed after a timeout as well. */
    if (connection->timer)
        wl_event_source_remove(connection->timer);
    connection->timer = NULL;
    answer(request);
    /* Lines that arrived during the wait are already in the buffer and cause no new read event, so
       they have to be run from here. */
    process_input(connection);
}

static int handle_timeout(void *data) {
    struct tc_connection *connection = data;
    tc_fail(connection->pending, "timeout");
    end_deferred(connection);
    return 0;
}

/* Hands the request over to the connection, which holds it until end_deferred, close_connection or
   a failure in run_line takes it back. The command may return straight after this call; run_line
   makes the first check. */
void tc_defer(struct tc_request *request, tc_check_fn check, int timeout_ms) {
    struct tc_connection *connection = request->connection;
    request->deferred = true;
    connection->pending = request;
    connection->check = check;
    connection->timer = wl_event_loop_add_timer(request->server->loop, handle_timeout, connection);
    /* A delay of 0 would disarm a Wayland timer, so a timeout of 0 becomes 1 ms and the wait still
       ends. */
    if (connection->timer)
        wl_event_source_timer_update(connection->timer, timeout_ms > 0 ? timeout_ms : 1);
}

void tc_control_check(struct tc_server *server) {
    struct tc_control *control = server->control;
    if (!control)
        return;
    struct tc_connection *connection, *next;
    wl_list_for_each_safe(connection, next, &control->connections, link) {
        /* A check that returns true may have written its fields, so the request is answered at
           once and the check is not called on it again. */
        if (connection->pending && connection->check && connection->check(connection->pending))
            end_deferred(connection);
    }
}

/* ---- commands ---- */

static void run_line(struct tc_connection *connection, const char *line) {
    /* Zeroed memory matters: error, deferred, state and free_state are all read later, whether or
       not the command set them. */
    struct tc_request *request = calloc(1, sizeof *request);
    if (!request)
        return;
    request->server = connection->control->server;
    request->connection = connection;
    request->fields = open_memstream(&request->fields_text, &request->fields_size);
    if (!request->fields) {
        free(request);
        return;
    }
    const char *error = NULL;
    if (!tc_words_split(line, &request->words, &error)) {
        tc_fail(request, "%s", error);
    } else if (request->words.count == 0) {
        /* A blank line has no word 0, so it must be caught before the lookup reads items[0]. */
        tc_fail(request, "empty command");
    } else {
        const struct tc_command *command = tc_commands;
        /* The table ends with an entry whose name is null; the loop stops there when nothing
           matches. */
        while (command->name && strcmp(command->name, request->words.items[0]) != 0)
            ++command;
        if (command->name)
            command->run(request);
        else
            tc_fail(request, "unknown command %s (try help)", request->words.items[0]);
    }
    if (request->deferred && !request->error) {
        /* It may hold already. */
        if (connection->check(request))
            end_deferred(connection);
        /* No answer here: the request either waits as the connection's pending one or was just
           freed by end_deferred, so it must not be touched. */
        return;
    }
    /* The command deferred and then failed. What tc_defer set up is undone first, or the
       connection would keep a pointer to the request that answer frees, and a timer that uses it. */
    if (request->deferred) {
        connection->pending = NULL;
        if (connection->timer)
            wl_event_source_remove(connection->timer);
        connection->timer = NULL;
    }
    answer(request);
}

/* Runs complete lines until one defers or only a partial line is left, which stays for the next
   read. It can be entered again from within run_line, through end_deferred, so each round starts
   from the connection's current members. */
static void process_input(struct tc_connection *connection) {
    while (!connection->pending && connection->input_size > 0) {
        char *end = memchr(connection->input, '\n', connection->input_size);
        if (!end)
            return;
        *end = '\0';
        /* Length of the line with its line feed: for "help\nwa" the feed is at 4, used is 5, and
           the 2 bytes "wa" move to the front. */
        const size_t used = (size_t)(end - connection->input) + 1;
        /* The line is copied and taken out of the buffer before it runs. A nested process_input
           would otherwise find the same line again, and the move overwrites its bytes. */
        char *line = strdup(connection->input);
        memmove(connection->input, end + 1, connection->input_size - used);
        connection->input_size -= used;
        if (line)
            run_line(connection, line);
        free(line);
    }
}

static int handle_readable(int fd, uint32_t mask, void *data) {
    struct tc_connection *connection = data;
    char buffer[4096];
    /* An event without the readable bit, such as a bare hangup, counts as end of stream.
       MSG_DONTWAIT keeps a read with nothing to deliver from blocking the event loop. */
    const ssize_t got = (mask & WL_EVENT_READABLE) ? recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)
                                                   : 0;
    /* These errors mean only that there is nothing to read now, so they are sorted out before the
       test that closes the connection. */
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    if (got <= 0 || connection->input_size + (size_t)got > MAX_LINE) {
        close_connection(connection);
        return 0;
    }
    char *grown = realloc(connection->input, connection->input_size + (size_t)got);
    if (!grown) {
        close_connection(connection);
        return 0;
    }
    connection->input = grown;
    memcpy(connection->input + connection->input_size, buffer, (size_t)got);
    connection->input_size += (size_t)got;
    process_input(connection);
    return 0;
}

static void close_connection(struct tc_connection *connection) {
    /* The pending request goes unanswered, but its timer must be removed, since handle_timeout
       would otherwise run with a freed connection. */
    if (connection->pending) {
        if (connection->timer)
            wl_event_source_remove(connection->timer);
        free_request(connection->pending);
    }
    wl_event_source_remove(connection->source);
    close(connection->fd);
    wl_list_remove(&connection->link);
    free(connection->input);
    free(connection);
}

static int handle_accept(int fd, uint32_t mask, void *data) {
    (void)mask;
    struct tc_control *control = data;
    const int client = accept4(fd, NULL, NULL, SOCK_CLOEXEC);
    if (client < 0)
        return 0;
    struct tc_connection *connection = calloc(1, sizeof *connection);
    if (!connection) {
        close(client);
        return 0;
    }
    connection->control = control;
    connection->fd = client;
    connection->source = wl_event_loop_add_fd(control->server->loop, client, WL_EVENT_READABLE,
                                              handle_readable, connection);
    if (!connection->source) {
        close(client);
        free(connection);
        return 0;
    }
    wl_list_insert(&control->connections, &connection->link);
    return 0;
}

bool tc_control_start(struct tc_server *server, const char *path) {
    struct sockaddr_un address = {.sun_family = AF_UNIX};
    /* A path as long as sun_path is refused too, because strcpy below also needs room for the
       terminator. */
    if (strlen(path) >= sizeof address.sun_path)
        return false;
    strcpy(address.sun_path, path);
    struct tc_control *control = calloc(1, sizeof *control);
    if (!control)
        return false;
    control->server = server;
    wl_list_init(&control->connections);
    control->path = strdup(path);
    control->fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    /* bind fails when the path exists, for example as the socket file of an earlier run. */
    unlink(path);
    if (control->fd < 0 || !control->path ||
        bind(control->fd, (struct sockaddr *)&address, sizeof address) != 0 ||
        listen(control->fd, 16) != 0) {
        if (control->fd >= 0)
            close(control->fd);
        free(control->path);
        free(control);
        return false;
    }
    control->source =
        wl_event_loop_add_fd(server->loop, control->fd, WL_EVENT_READABLE, handle_accept, control);
    /* Stored even when the event source could not be made, so that tc_control_stop can release
       everything after that failure. The earlier failures clean up themselves and leave
       server->control alone. */
    server->control = control;
    return control->source != NULL;
}

void tc_control_stop(struct tc_server *server) {
    struct tc_control *control = server->control;
    if (!control)
        return;
    struct tc_connection *connection, *next;
    /* The safe loop is needed because close_connection unlinks and frees the current element. */
    wl_list_for_each_safe(connection, next, &control->connections, link)
        close_connection(connection);
    if (control->source)
        wl_event_source_remove(control->source);
    close(control->fd);
    unlink(control->path);
    free(control->path);
    free(control);
    server->control = NULL;
}

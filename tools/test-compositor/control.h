#pragma once

#include "server.h"
#include "words.h"

#include <stdio.h>

/* The control socket: one command per line, one answer line per command,
 * "ok[ fields]" or "error <reason>". Commands of one connection run in
 * order; a command may answer later (waits, selection reads), and the
 * connection's next command waits until it has. */
struct tc_connection;

struct tc_request {
    struct tc_server *server;
    struct tc_connection *connection;
    struct tc_words words;
    FILE *fields; /* what follows "ok" */
    char *fields_text;
    size_t fields_size;
    char *error;
    bool deferred;
    /* A deferred command's own state, freed with the request. */
    void *state;
    void (*free_state)(void *state);
};

typedef void (*tc_command_fn)(struct tc_request *request);

struct tc_command {
    const char *name;
    tc_command_fn run;
};

bool tc_control_start(struct tc_server *server, const char *path);
void tc_control_stop(struct tc_server *server);
/* Re-evaluates the deferred commands' conditions. */
void tc_control_check(struct tc_server *server);

/* ---- for command handlers ---- */
void tc_fail(struct tc_request *request, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
/* Appends " key=value"; text values are quoted as words. */
void tc_put_int(struct tc_request *request, const char *key, long long value);
void tc_put_double(struct tc_request *request, const char *key, double value);
void tc_put_text(struct tc_request *request, const char *key, const char *value);
/* Appends " word" (quoted when needed). */
void tc_put_word(struct tc_request *request, const char *word);

/* A deferred command answers when check returns true (having put its
 * fields or failed) or fails with "timeout" after timeout_ms. */
typedef bool (*tc_check_fn)(struct tc_request *request);
void tc_defer(struct tc_request *request, tc_check_fn check, int timeout_ms);

/* Argument readers: false after failing the request with a clear reason. */
bool tc_arg_int(struct tc_request *request, int index, long min, long max, long *value);
bool tc_arg_double(struct tc_request *request, int index, double *value);
bool tc_arg_size(struct tc_request *request, int index, int *width, int *height);
bool tc_arg_count(struct tc_request *request, int min, int max);
const char *tc_arg(struct tc_request *request, int index);

extern const struct tc_command tc_commands[];

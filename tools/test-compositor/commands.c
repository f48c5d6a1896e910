/*
 * Maps command words to their handlers and turns the selectors in a request into windows and
 * outputs. The require functions wrap the lookups: they fail the request with a message and return
 * NULL, so a handler only has to return when it gets NULL.
 */
#include "commands.h"

#include "output.h"
#include "seat.h"
#include "view.h"

#include <stdlib.h>
#include <string.h>

/* The entry with a NULL name ends the table; loops over it stop there, so it must stay last. */
const struct tc_command tc_commands[] = {
    {"help", tc_cmd_help},
    {"outputs", tc_cmd_outputs},
    {"output", tc_cmd_output},
    {"windows", tc_cmd_windows},
    {"window", tc_cmd_window},
    {"client", tc_cmd_client},
    {"configure", tc_cmd_configure},
    {"focus", tc_cmd_focus},
    {"lock", tc_cmd_lock},
    {"pointer", tc_cmd_pointer},
    {"seat", tc_cmd_seat},
    {"key", tc_cmd_key},
    {"touch", tc_cmd_touch},
    {"text", tc_cmd_text},
    {"clipboard", tc_cmd_clipboard},
    {"primary", tc_cmd_primary},
    {"drag", tc_cmd_drag},
    {"pixel", tc_cmd_pixel},
    {"region", tc_cmd_region},
    {"png", tc_cmd_png},
    {"wait", tc_cmd_wait},
    {NULL, NULL},
};

void tc_cmd_help(struct tc_request *request) {
    for (const struct tc_command *command = tc_commands; command->name; ++command)
        tc_put_word(request, command->name);
}

/* The rest is written only on a match, and it points into the text itself. */
static bool prefixed(const char *text, const char *prefix, const char **rest) {
    const size_t n = strlen(prefix);
    if (strncmp(text, prefix, n) != 0)
        return false;
    *rest = text + n;
    return true;
}

/* Either string may be NULL, as for a window without a title; that counts as no match, even
   against another NULL. */
static bool same(const char *a, const char *b) {
    return a && b && strcmp(a, b) == 0;
}

static bool window_matches(struct tc_window *window, const char *selector) {
    const char *value = NULL;
    /* A recognised prefix settles the answer: "title=5" is compared as a title and never falls
       through to the id below. */
    if (prefixed(selector, "app_id=", &value))
        return window->toplevel && same(window->toplevel->app_id, value);
    if (prefixed(selector, "title=", &value))
        return window->toplevel && same(window->toplevel->title, value);
    if (prefixed(selector, "namespace=", &value))
        return window->layer && same(window->layer->namespace, value);
    if (prefixed(selector, "role=", &value))
        return strcmp(tc_role_name(window->role), value) == 0;
    char *end = NULL;
    const unsigned long id = strtoul(selector, &end, 10);
    /* The whole selector must be a number: "12x" stops at the x and fails. The first test rejects
       an empty selector, which would otherwise parse as 0. */
    return *selector && *end == '\0' && id == window->id;
}

struct tc_window *tc_select_window(struct tc_request *request, const char *selector) {
    struct tc_server *server = request->server;
    /* Tested before the list, as this word names a state of the seat and not a property of a
       window. */
    if (strcmp(selector, "focused") == 0)
        return tc_seat_keyboard_window(server);
    struct tc_window *window;
    wl_list_for_each(window, &server->windows, link) {
        if (window_matches(window, selector))
            return window;
    }
    return NULL;
}

struct tc_window *tc_require_window(struct tc_request *request, const char *selector) {
    if (!selector) {
        tc_fail(request, "a window selector is missing");
        return NULL;
    }
    struct tc_window *window = tc_select_window(request, selector);
    if (!window)
        tc_fail(request, "no window matches %s", selector);
    return window;
}

struct tc_output *tc_require_output(struct tc_request *request, const char *name) {
    /* Without a name the first output is taken, so "at all" in the message means there is none to
       take. */
    struct tc_output *output =
        name ? tc_output_by_name(request->server, name) : tc_output_first(request->server);
    if (!output)
        tc_fail(request, "no output %s", name ? name : "at all");
    return output;
}

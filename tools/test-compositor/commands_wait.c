/* wait MS CONDITION: answers ok once the condition holds, "error timeout"
 * after MS milliseconds. Conditions:
 *   mapped SEL | gone SEL | focused SEL | size SEL W H | frames SEL N
 *   locked | unlocked | lock-surfaces N | text-input | drag-accepted | drag-finished
 *   flood-done
 *   dragging [accepted] */
#include "commands.h"

#include "flood.h"
#include "seat.h"
#include "text_input.h"

#include <string.h>
#include <wlr/types/wlr_data_device.h>

/* Index of the condition's name among the request's words. In "wait 500 size SEL 80 24" word 0 is
   the command, word 1 the timeout and word 2 the condition, so its operands start at CONDITION +
   1. */
enum { CONDITION = 2 };

static int mapped_lock_surfaces(struct tc_server *server) {
    int count = 0;
    struct tc_window *window;
    wl_list_for_each(window, &server->windows, link) {
        if (window->role == TC_ROLE_LOCK && window->mapped)
            ++count;
    }
    return count;
}

/* Whoever the drag is over took a type and an action: a release drops. */
static bool dragging_accepted(struct tc_server *server) {
    const struct wlr_drag *drag = server->seat->drag;
    return drag && drag->source && drag->source->accepted && drag->source->current_dnd_action;
}

/* Serves the conditions that take a selector; condition_holds has checked the word count before
   calling. A name matched by none of the branches is taken for "size", so a new selector condition
   needs its own branch above that part. */
static bool window_condition(struct tc_request *request, const char *name) {
    struct tc_window *window = tc_select_window(request, tc_arg(request, CONDITION + 1));
    if (strcmp(name, "mapped") == 0)
        return window && window->mapped;
    if (strcmp(name, "gone") == 0)
        return !window;
    if (strcmp(name, "focused") == 0)
        return window && tc_seat_keyboard_window(request->server) == window;
    if (strcmp(name, "frames") == 0) {
        /* The number is read before the window is looked at, so a malformed count fails the
           request even while no window matches. */
        long count = 0;
        return tc_arg_int(request, CONDITION + 2, 0, 1000000, &count) && window &&
               window->frames.count >= count;
    }
    long width = 0, height = 0;
    /* The results can be ignored: a bad number is recorded in request->error, which both callers
       of condition_holds look at whatever it returns. */
    tc_arg_int(request, CONDITION + 2, 0, 100000, &width);
    tc_arg_int(request, CONDITION + 3, 0, 100000, &height);
    return window && window->surface->current.width == width &&
           window->surface->current.height == height;
}

/* Fails the request when the condition is malformed. */
static bool condition_holds(struct tc_request *request) {
    struct tc_server *server = request->server;
    const char *name = tc_arg(request, CONDITION);
    /* Counts the condition and its operands: 1 for "locked", 2 for "dragging accepted". */
    const int words = request->words.count - CONDITION;
    if (!name) {
        tc_fail(request, "wait: a condition is missing");
        return false;
    }
    /* The counts cover the whole line, so "wait 500 mapped SEL" must have exactly CONDITION + 2 =
       4 words. */
    if (strcmp(name, "mapped") == 0 || strcmp(name, "gone") == 0 ||
        strcmp(name, "focused") == 0)
        return tc_arg_count(request, CONDITION + 2, CONDITION + 2) &&
               window_condition(request, name);
    if (strcmp(name, "frames") == 0)
        return tc_arg_count(request, CONDITION + 3, CONDITION + 3) &&
               window_condition(request, name);
    if (strcmp(name, "size") == 0)
        return tc_arg_count(request, CONDITION + 4, CONDITION + 4) &&
               window_condition(request, name);
    if (strcmp(name, "locked") == 0 && words == 1)
        return server->lock_state == TC_LOCKED;
    if (strcmp(name, "unlocked") == 0 && words == 1)
        return server->lock_state == TC_UNLOCKED;
    if (strcmp(name, "text-input") == 0 && words == 1)
        return tc_text_input_active(server) != NULL;
    if (strcmp(name, "drag-accepted") == 0 && words == 1)
        return server->drag.accepted[0] != '\0' && server->drag.action != 0;
    if (strcmp(name, "flood-done") == 0 && words == 1)
        return !tc_flood_state().active;
    if (strcmp(name, "drag-finished") == 0 && words == 1)
        return server->drag.finished;
    if (strcmp(name, "dragging") == 0 && words == 1)
        return server->seat->drag != NULL;
    if (strcmp(name, "dragging") == 0 && words == 2 && strcmp(tc_arg(request, CONDITION + 1), "accepted") == 0)
        return dragging_accepted(server);
    long count = 0;
    if (strcmp(name, "lock-surfaces") == 0 && words == 2)
        return tc_arg_int(request, CONDITION + 1, 0, 64, &count) &&
               mapped_lock_surfaces(server) >= count;
    /* Also reached by a known name with the wrong number of operands, since the word count is part
       of the match above: "locked now" is reported as unknown. */
    tc_fail(request, "wait: unknown condition %s", name);
    return false;
}

/* An error ends the wait as well, so a condition that fails later is answered with its reason at
   once and not with "timeout". */
static bool check(struct tc_request *request) {
    return condition_holds(request) || request->error;
}

void tc_cmd_wait(struct tc_request *request) {
    long timeout = 0;
    if (!tc_arg_int(request, 1, 0, 600000, &timeout))
        return;
    /* Evaluated only to find a malformed condition before anything is deferred. A condition that
       already holds needs no case here: run_line calls the check right after this command returns. */
    condition_holds(request);
    if (!request->error)
        tc_defer(request, check, (int)timeout);
}

/* drag; drag start TEXT [MIME...] */
#include "commands.h"

#include "drag.h"

#include <string.h>

/* Offered when the command names no types; the count of 2 passed to tc_drag_start below must match
   this list. */
static const char *const default_types[] = {"text/plain;charset=utf-8", "text/plain"};

/* Expects a single action bit; 0 or several bits together read as "none". */
static const char *action_name(uint32_t action) {
    switch (action) {
    case WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY:
        return "copy";
    case WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE:
        return "move";
    case WL_DATA_DEVICE_MANAGER_DND_ACTION_ASK:
        return "ask";
    }
    return "none";
}

void tc_cmd_drag(struct tc_request *request) {
    const struct tc_drag_state *drag = &request->server->drag;
    const char *action = tc_arg(request, 1);
    if (!action) {
        tc_put_int(request, "active", drag->active);
        tc_put_text(request, "accepted", drag->accepted);
        tc_put_text(request, "action", action_name(drag->action));
        tc_put_int(request, "dropped", drag->dropped);
        tc_put_int(request, "finished", drag->finished);
        return;
    }
    if (strcmp(action, "start") != 0 || !tc_arg_count(request, 3, 20)) {
        tc_fail(request, "drag: start TEXT [MIME...], or no words for its state");
        return;
    }
    /* Words 0 to 2 are "drag", "start" and the text, so the types begin at word 3. "drag start hi
       text/html" has 4 words and gives one type; the limit of 20 words allows 17. */
    const int count = request->words.count - 3;
    const char *const *chosen = (const char *const *)request->words.items + 3;
    /* The result is a message on failure and NULL on success. */
    const char *error = tc_drag_start(request->server, tc_arg(request, 2),
                                      count ? chosen : default_types, count ? count : 2);
    if (error)
        tc_fail(request, "%s", error);
}

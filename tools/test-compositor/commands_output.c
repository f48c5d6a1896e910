/* outputs; output add|remove|set|NAME */
#include "commands.h"

#include "output.h"

#include <string.h>
#include <wlr/types/wlr_output.h>

/* Answers the commands that list, describe, add, change and remove the compositor's outputs. Words
   of a command are first gathered into a settings struct whose has_ flags tell a given value from
   a left-out one, and the output is touched after the whole list has parsed. Adding creates the
   output with its size, scale and position, then sends the remaining settings down the same path
   that a change uses. Results go into the request as named fields or words, and failures as a
   message on the request. */
struct output_settings {
    bool has_mode, has_refresh, has_scale, has_position, has_frozen;
    bool frozen;
    int width, height;
    long refresh_mhz;
    double scale;
    long x, y;
};

/* Reads "mode WxH", "refresh MHZ", "scale S" and "position X Y" pairs
 * from word index first on. */
static bool read_settings(struct tc_request *request, int first, struct output_settings *s) {
    /* The loop header has no step because settings differ in length: each branch moves on by its
       name plus its values, 2 words for scale and 3 for position. A setting given twice keeps the
       later value. */
    for (int i = first; i < request->words.count;) {
        const char *name = tc_arg(request, i);
        if (strcmp(name, "mode") == 0) {
            if (!tc_arg_size(request, i + 1, &s->width, &s->height))
                return false;
            s->has_mode = true;
            i += 2;
        } else if (strcmp(name, "refresh") == 0) {
            /* The unit is thousandths of a hertz, as in wlr_output, so 60000 means 60 Hz and the
               range runs from 1 to 1000 Hz. */
            if (!tc_arg_int(request, i + 1, 1000, 1000000, &s->refresh_mhz))
                return false;
            s->has_refresh = true;
            i += 2;
        } else if (strcmp(name, "scale") == 0) {
            if (!tc_arg_double(request, i + 1, &s->scale))
                return false;
            if (s->scale < 0.25 || s->scale > 8.0) {
                tc_fail(request, "scale must be from 0.25 to 8");
                return false;
            }
            s->has_scale = true;
            i += 2;
        } else if (strcmp(name, "frozen") == 0) {
            const char *value = tc_arg(request, i + 1);
            /* The value is missing when the setting's name is the last word, so it is tested
               before strcmp reads it. */
            if (!value || (strcmp(value, "on") != 0 && strcmp(value, "off") != 0)) {
                tc_fail(request, "frozen takes on or off");
                return false;
            }
            s->frozen = strcmp(value, "on") == 0;
            s->has_frozen = true;
            i += 2;
        } else if (strcmp(name, "position") == 0) {
            if (!tc_arg_int(request, i + 1, -100000, 100000, &s->x) ||
                !tc_arg_int(request, i + 2, -100000, 100000, &s->y))
                return false;
            s->has_position = true;
            i += 3;
        } else {
            tc_fail(request, "unknown output setting %s", name);
            return false;
        }
    }
    return true;
}

static bool apply_settings(struct tc_request *request, struct tc_output *output,
                           const struct output_settings *s) {
    struct wlr_output *wlr_output = output->wlr_output;
    /* Size and refresh are set in one call, so the half that was not given is filled from the
       output's present state. With "refresh 30000" on a 1280x720 output, the call gets 1280, 720
       and 30000. */
    if (s->has_mode || s->has_refresh) {
        const int width = s->has_mode ? s->width : wlr_output->width;
        const int height = s->has_mode ? s->height : wlr_output->height;
        const int refresh = s->has_refresh ? (int)s->refresh_mhz : wlr_output->refresh;
        if (!tc_output_set_mode(output, width, height, refresh)) {
            tc_fail(request, "the output refused the mode");
            return false;
        }
    }
    /* A refusal here returns before position and frozen are handled, but a mode set just above
       stays in force. */
    if (s->has_scale && !tc_output_set_scale(output, (float)s->scale)) {
        tc_fail(request, "the output refused the scale");
        return false;
    }
    if (s->has_position)
        tc_output_set_position(output, (int)s->x, (int)s->y);
    if (s->has_frozen) {
        output->frozen = s->frozen;
        /* A frame is scheduled for "on" as well as "off", so the output gets a frame event after
           the flag changes. */
        wlr_output_schedule_frame(wlr_output);
    }
    return true;
}

void tc_put_output(struct tc_request *request, struct tc_output *output) {
    struct wlr_output *wlr_output = output->wlr_output;
    /* The box gives the position and the logical size, while width and height below come from the
       wlr_output itself. The two sizes are reported apart because they can differ with the scale. */
    const struct wlr_box box = tc_output_box(output);
    tc_put_text(request, "name", wlr_output->name);
    tc_put_int(request, "x", box.x);
    tc_put_int(request, "y", box.y);
    tc_put_int(request, "width", wlr_output->width);
    tc_put_int(request, "height", wlr_output->height);
    tc_put_int(request, "refresh", wlr_output->refresh);
    tc_put_double(request, "scale", wlr_output->scale);
    tc_put_int(request, "logical_width", box.width);
    tc_put_int(request, "logical_height", box.height);
    tc_put_int(request, "usable_x", output->usable.x);
    tc_put_int(request, "usable_y", output->usable.y);
    tc_put_int(request, "usable_width", output->usable.width);
    tc_put_int(request, "usable_height", output->usable.height);
}

void tc_cmd_outputs(struct tc_request *request) {
    if (!tc_arg_count(request, 1, 1))
        return;
    struct tc_output *output;
    wl_list_for_each(output, &request->server->outputs, link)
        tc_put_word(request, output->wlr_output->name);
}

static void add_output(struct tc_request *request) {
    struct output_settings settings = {0};
    int width = 0, height = 0;
    if (!tc_arg_size(request, 2, &width, &height) || !read_settings(request, 3, &settings))
        return;
    /* The size already came from word 2, so a mode setting would give a second, possibly different
       one. */
    if (settings.has_mode) {
        tc_fail(request, "output add takes its size as its first word");
        return;
    }
    /* Both numbers are 0 when no position was given, but NULL is then passed instead, so a
       left-out position stays distinct from "position 0 0". */
    const int position[2] = {(int)settings.x, (int)settings.y};
    struct tc_output *output =
        tc_output_add(request->server, width, height,
                      settings.has_scale ? (float)settings.scale : 1.0f,
                      settings.has_position ? position : NULL);
    if (!output) {
        tc_fail(request, "the backend could not add an output");
        return;
    }
    /* Scale and position were handed over at creation, so their flags are dropped and just refresh
       and frozen remain to be applied. */
    settings.has_scale = settings.has_position = false;
    if (apply_settings(request, output, &settings))
        tc_put_text(request, "name", output->wlr_output->name);
}

void tc_cmd_output(struct tc_request *request) {
    const char *what = tc_arg(request, 1);
    if (!what) {
        tc_fail(request, "output: add, remove, set or an output name");
        return;
    }
    if (strcmp(what, "add") == 0) {
        add_output(request);
        return;
    }
    struct tc_output *output = NULL;
    if (strcmp(what, "remove") == 0) {
        /* The word count is checked first, which ensures that word 2 exists when it is looked up. */
        if (tc_arg_count(request, 3, 3) && (output = tc_require_output(request, tc_arg(request, 2))))
            wlr_output_destroy(output->wlr_output);
        return;
    }
    if (strcmp(what, "set") == 0) {
        struct output_settings settings = {0};
        /* The order matters: the output is found and all settings are parsed before the first is
           applied, so an unknown word at the end leaves the output unchanged. */
        if (tc_arg_count(request, 4, 12) &&
            (output = tc_require_output(request, tc_arg(request, 2))) &&
            read_settings(request, 3, &settings))
            apply_settings(request, output, &settings);
        return;
    }
    /* A word that is none of the three actions is taken as an output name. */
    if (tc_arg_count(request, 2, 2) && (output = tc_require_output(request, what)))
        tc_put_output(request, output);
}

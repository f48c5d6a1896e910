/* pointer ...; key ...; touch ...; text ... */
#include "commands.h"

#include "flood.h"
#include "keys.h"
#include "seat.h"
#include "text_input.h"
#include "view.h"

#include <linux/input-event-codes.h>
#include <string.h>

/* Takes two neighbouring words, x at index and y at index + 1; y is not looked at when x fails. */
static bool read_position(struct tc_request *request, int index, double *x, double *y) {
    return tc_arg_double(request, index, x) && tc_arg_double(request, index + 1, y);
}

static bool read_button(struct tc_request *request, int index, uint32_t *button) {
    static const struct {
        const char *name;
        uint32_t code;
    } names[] = {{"left", BTN_LEFT},   {"right", BTN_RIGHT}, {"middle", BTN_MIDDLE},
                 {"side", BTN_SIDE},   {"extra", BTN_EXTRA}, {"forward", BTN_FORWARD},
                 {"back", BTN_BACK}};
    /* Names are tried first. Another word must be a number from BTN_MISC to KEY_MAX, which leaves
       out the ordinary keyboard keys below the button range: 272 is the same button as "left". A
       missing word skips the loop and is left to tc_arg_int. */
    const char *text = tc_arg(request, index);
    for (size_t i = 0; text && i < sizeof names / sizeof names[0]; ++i) {
        if (strcmp(text, names[i].name) == 0) {
            *button = names[i].code;
            return true;
        }
    }
    long code = 0;
    if (!tc_arg_int(request, index, BTN_MISC, KEY_MAX, &code))
        return false;
    *button = (uint32_t)code;
    return true;
}

static bool read_orientation(struct tc_request *request, int index,
                             enum wlr_axis_orientation *orientation) {
    /* The result is written only on success, so callers may pass an uninitialised variable as long
       as they stop on false. */
    const char *text = tc_arg(request, index);
    if (text && strcmp(text, "vertical") == 0)
        *orientation = WLR_AXIS_ORIENTATION_VERTICAL;
    else if (text && strcmp(text, "horizontal") == 0)
        *orientation = WLR_AXIS_ORIENTATION_HORIZONTAL;
    else {
        tc_fail(request, "expected vertical or horizontal");
        return false;
    }
    return true;
}

static bool read_source(struct tc_request *request, int index, enum wlr_axis_source *source) {
    /* A name's index is the enum value itself, which the cast below relies on. The loop's limit of
       4 must grow with the table, and a gap in it would hand strcmp a NULL. */
    static const char *const names[] = {
        [WLR_AXIS_SOURCE_WHEEL] = "wheel",
        [WLR_AXIS_SOURCE_FINGER] = "finger",
        [WLR_AXIS_SOURCE_CONTINUOUS] = "continuous",
        [WLR_AXIS_SOURCE_WHEEL_TILT] = "wheel-tilt",
    };
    const char *text = tc_arg(request, index);
    for (int i = 0; text && i < 4; ++i) {
        if (strcmp(text, names[i]) == 0) {
            *source = (enum wlr_axis_source)i;
            return true;
        }
    }
    tc_fail(request, "expected a scroll source: wheel, finger, continuous or wheel-tilt");
    return false;
}

/* pointer scroll vertical|horizontal VALUE [discrete N] [value120 N] [source NAME] */
static void pointer_scroll(struct tc_request *request) {
    enum wlr_axis_orientation orientation;
    double value = 0;
    if (!read_orientation(request, 2, &orientation) || !tc_arg_double(request, 3, &value))
        return;
    long discrete = 0;
    long value120 = 0;
    bool has_source = false;
    enum wlr_axis_source source = WLR_AXIS_SOURCE_CONTINUOUS;
    /* Settings are pairs of name and value from word 4 on. The caller allows at most 10 words, so
       three pairs fit, in whatever order they come; a repeated setting overwrites the earlier one. */
    for (int i = 4; i < request->words.count; i += 2) {
        const char *name = tc_arg(request, i);
        if (strcmp(name, "discrete") == 0) {
            if (!tc_arg_int(request, i + 1, -1000, 1000, &discrete))
                return;
        } else if (strcmp(name, "value120") == 0) {
            if (!tc_arg_int(request, i + 1, -120000, 120000, &value120))
                return;
        } else if (strcmp(name, "source") == 0) {
            if (!read_source(request, i + 1, &source))
                return;
            has_source = true;
        } else {
            tc_fail(request, "unknown scroll setting %s", name);
            return;
        }
    }
    /* Wheel steps imply a wheel unless the command names a source. "scroll vertical 15 value120
       120" is sent as a wheel, and "scroll vertical 15" as continuous. The flag is needed because
       an explicit "source continuous" has the same value as the default. */
    if (!has_source && (discrete != 0 || value120 != 0))
        source = WLR_AXIS_SOURCE_WHEEL;
    if (!tc_seat_pointer_axis(request->server, orientation, value, (int32_t)discrete,
                              (int32_t)value120, source))
        tc_fail(request, "no pointer of version 8 has the focus (--global-version wl_seat=8)");
}

/* pointer flood HZ MS X Y W H [press EVERY] */
static void pointer_flood(struct tc_request *request) {
    /* Zeroed, so press_every stays 0 when the command has no "press" option. */
    struct tc_flood_settings settings = {0};
    if (!tc_arg_int(request, 2, 1, 1000000, &settings.hz) ||
        !tc_arg_int(request, 3, 1, 600000, &settings.ms) ||
        !read_position(request, 4, &settings.x, &settings.y) ||
        !read_position(request, 6, &settings.width, &settings.height))
        return;
    /* Sizes are fractional numbers, so this turns away 0.5 as well as zero and negative ones. */
    if (settings.width < 1 || settings.height < 1) {
        tc_fail(request, "pointer flood: the box needs a size");
        return;
    }
    const char *option = tc_arg(request, 8);
    /* The tests run from left to right: the word count is checked only for a known option, and the
       interval is read only when the count is right. An unknown option gets its message here; for
       the other two failures none is added. */
    if (option && (strcmp(option, "press") != 0 || !tc_arg_count(request, 10, 10) ||
                   !tc_arg_int(request, 9, 1, 1000000, &settings.press_every))) {
        if (strcmp(option, "press") != 0)
            tc_fail(request, "pointer flood: unknown option %s (press)", option);
        return;
    }
    if (!tc_flood_start(request->server, &settings))
        tc_fail(request, "pointer flood: one is running");
}

static void pointer_flooded(struct tc_request *request) {
    /* The state is copied once, so the figures reported below belong together. */
    const struct tc_flood_state state = tc_flood_state();
    tc_put_int(request, "active", state.active);
    tc_put_int(request, "motions", state.motions);
    tc_put_int(request, "presses", state.presses);
    tc_put_int(request, "releases", state.releases);
    tc_put_double(request, "x", state.last_x);
    tc_put_double(request, "y", state.last_y);
}

/* pointer storm SEL PAIRS [bursts B]: the pointer enters the window and
 * leaves it PAIRS times in one go; B times over, and between two bursts the
 * compositor reads nothing from the client until it has read the previous
 * burst, so what the client answers piles up in its socket. */
static void pointer_storm(struct tc_request *request) {
    struct tc_window *window = tc_require_window(request, tc_arg(request, 2));
    long pairs = 0, bursts = 1;
    /* The window was looked up before this line, and a NULL there has already failed the request;
       the pair count is then not read. */
    if (!window || !tc_arg_int(request, 3, 1, 1000000, &pairs))
        return;
    const char *option = tc_arg(request, 4);
    /* Without the option bursts stays 1, and the wait in the loop below is never reached. */
    if (option && (strcmp(option, "bursts") != 0 || !tc_arg_count(request, 6, 6) ||
                   !tc_arg_int(request, 5, 1, 10000, &bursts))) {
        if (strcmp(option, "bursts") != 0)
            tc_fail(request, "pointer storm: unknown option %s (bursts)", option);
        return;
    }
    struct tc_server *server = request->server;
    /* The descriptor, not the client: a client that dies meanwhile is freed. */
    const int fd = wl_client_get_fd(wl_resource_get_client(window->surface->resource));
    for (long burst = 0; burst < bursts; ++burst) {
        /* The first burst has nothing before it to wait for. If the wait fails, the bursts already
           sent stand and the rest are dropped. */
        if (burst > 0 && !tc_client_took_all(server->display, fd)) {
            tc_fail(request, "pointer storm: the client read nothing for 10 s");
            return;
        }
        for (long i = 0; i < pairs; ++i) {
            /* Clearing the focus is what makes the next enter count, since wlroots sends nothing
               when the surface already has the pointer. The position is fixed at 1, 1 within the
               surface. With 100 pairs and 3 bursts the client gets 300 enters and 300 leaves. */
            wlr_seat_pointer_notify_enter(server->seat, window->surface, 1, 1);
            wlr_seat_pointer_notify_frame(server->seat);
            wlr_seat_pointer_notify_clear_focus(server->seat);
        }
    }
    /* The loop drives wlroots directly and reports nothing on the way, so the change is announced
       once, after the last burst. */
    tc_server_changed(server);
}

void tc_cmd_pointer(struct tc_request *request) {
    struct tc_server *server = request->server;
    const char *action = tc_arg(request, 1);
    double x = 0, y = 0;
    uint32_t button = 0;
    enum wlr_axis_orientation orientation;
    /* With no action word the command reports the cursor and the window under it, with 0 standing
       for no window. */
    if (!action) {
        struct tc_window *window = tc_seat_pointer_window(server);
        tc_put_double(request, "x", server->cursor_x);
        tc_put_double(request, "y", server->cursor_y);
        tc_put_int(request, "window", window ? window->id : 0);
    } else if (strcmp(action, "move") == 0) {
        if (tc_arg_count(request, 4, 4) && read_position(request, 2, &x, &y))
            tc_seat_pointer_move(server, x, y);
    } else if (strcmp(action, "button") == 0) {
        /* This may be NULL until the word count on the next line has been checked; it must not be
           compared before that. */
        const char *state = tc_arg(request, 3);
        if (!tc_arg_count(request, 4, 4) || !read_button(request, 2, &button))
            return;
        if (strcmp(state, "press") == 0 || strcmp(state, "release") == 0)
            tc_seat_pointer_button(server, button, strcmp(state, "press") == 0);
        else
            tc_fail(request, "expected press or release");
    } else if (strcmp(action, "click") == 0) {
        if (tc_arg_count(request, 3, 3) && read_button(request, 2, &button)) {
            /* Press and release go out back to back, with nothing else handled between them. */
            tc_seat_pointer_button(server, button, true);
            tc_seat_pointer_button(server, button, false);
        }
    } else if (strcmp(action, "scroll") == 0) {
        if (tc_arg_count(request, 4, 10))
            pointer_scroll(request);
    } else if (strcmp(action, "scroll-stop") == 0) {
        /* A value of zero from a finger is how a scroll's end is expressed: wlroots sends it as
           axis_stop, which tells the client that the fingers have left. */
        if (tc_arg_count(request, 3, 3) && read_orientation(request, 2, &orientation))
            tc_seat_pointer_axis(server, orientation, 0, 0, 0, WLR_AXIS_SOURCE_FINGER);
    } else if (strcmp(action, "flood") == 0) {
        if (tc_arg_count(request, 8, 10))
            pointer_flood(request);
    } else if (strcmp(action, "flooded") == 0) {
        if (tc_arg_count(request, 2, 2))
            pointer_flooded(request);
    } else if (strcmp(action, "storm") == 0) {
        if (tc_arg_count(request, 4, 6))
            pointer_storm(request);
    } else {
        tc_fail(request,
                "pointer: move, button, click, scroll, scroll-stop, flood, flooded or storm");
    }
}

/* seat; seat capabilities none|[pointer] [keyboard] [touch] */
void tc_cmd_seat(struct tc_request *request) {
    /* Serves both directions: bits to words when reporting, and words to bits when setting. */
    static const struct {
        const char *name;
        uint32_t bit;
    } names[] = {{"pointer", WL_SEAT_CAPABILITY_POINTER},
                 {"keyboard", WL_SEAT_CAPABILITY_KEYBOARD},
                 {"touch", WL_SEAT_CAPABILITY_TOUCH}};
    struct wlr_seat *seat = request->server->seat;
    const char *action = tc_arg(request, 1);
    if (!action) {
        /* A seat without capabilities puts no words at all, not "none". */
        for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
            if (seat->capabilities & names[i].bit)
                tc_put_word(request, names[i].name);
        }
        return;
    }
    if (strcmp(action, "capabilities") != 0 || !tc_arg_count(request, 3, 5)) {
        tc_fail(request, "seat: capabilities none|[pointer] [keyboard] [touch]");
        return;
    }
    /* The set is built from nothing and replaces the seat's old one: "seat capabilities pointer
       touch" takes the keyboard away. */
    uint32_t capabilities = 0;
    for (int i = 2; i < request->words.count; ++i) {
        const char *word = tc_arg(request, i);
        size_t n = 0;
        /* Stops at the matching entry, or at the table's length when there is none. "none" then
           passes without adding a bit: alone it leaves 0, and next to other words it changes
           nothing. */
        while (n < sizeof names / sizeof names[0] && strcmp(word, names[n].name) != 0)
            ++n;
        if (n < sizeof names / sizeof names[0])
            capabilities |= names[n].bit;
        else if (strcmp(word, "none") != 0) {
            tc_fail(request, "unknown capability %s", word);
            return;
        }
    }
    /* Reached only when all the words were understood, so a misspelt one leaves the seat as it
       was. */
    wlr_seat_set_capabilities(seat, capabilities);
}

void tc_cmd_key(struct tc_request *request) {
    struct tc_server *server = request->server;
    const char *action = tc_arg(request, 1);
    long rate = 0, delay = 0;
    /* Handled first because it takes two numbers where the other actions take one chord. A rate of
       0 is Wayland's way to turn repeating off. */
    if (action && strcmp(action, "repeat") == 0) {
        if (tc_arg_count(request, 4, 4) && tc_arg_int(request, 2, 0, 1000000, &rate) &&
            tc_arg_int(request, 3, 0, 10000, &delay))
            tc_seat_set_repeat(server, (int32_t)rate, (int32_t)delay);
        return;
    }
    /* Three words also guarantee that the action is there, which the comparisons further down rely
       on. */
    if (!tc_arg_count(request, 3, 3))
        return;
    struct tc_key_chord chord;
    const char *error = NULL;
    /* The chord is resolved against the keyboard's current keymap, so the same text can give other
       keycodes under another layout. Parsing comes before the action is checked, so a bad chord is
       the error reported when both are wrong. */
    if (!tc_keys_parse(server->keyboard->keymap, tc_arg(request, 2), &chord, &error)) {
        tc_fail(request, "%s", error);
        return;
    }
    /* "tap" sets both flags and runs both loops below. */
    const bool press = strcmp(action, "press") == 0 || strcmp(action, "tap") == 0;
    const bool release = strcmp(action, "release") == 0 || strcmp(action, "tap") == 0;
    if (!press && !release) {
        tc_fail(request, "key: press, release, tap or repeat");
        return;
    }
    if (press) {
        for (int i = 0; i < chord.count; ++i)
            tc_seat_key(server, chord.keycodes[i], true);
    }
    /* Keys come up in reverse order, so a chord of A and B goes A down, B down, B up, A up, and
       the first key is held around the later ones. "release" alone does the same and so undoes an
       earlier "press". */
    if (release) {
        for (int i = chord.count - 1; i >= 0; --i)
            tc_seat_key(server, chord.keycodes[i], false);
    }
}

/* touch shape ID MAJOR MINOR; touch orientation ID DEGREES */
static void touch_detail(struct tc_request *request, bool shape) {
    long id = 0;
    double first = 0, second = 0;
    /* A shape has two numbers, major and minor, and so 5 words; an orientation has one and 4
       words, and the second value stays an unused 0. */
    if (!tc_arg_count(request, shape ? 5 : 4, shape ? 5 : 4) ||
        !tc_arg_int(request, 2, 0, 1000, &id) || !tc_arg_double(request, 3, &first) ||
        (shape && !tc_arg_double(request, 4, &second)))
        return;
    const bool sent = shape ? tc_seat_touch_shape(request->server, (int32_t)id, first, second)
                            : tc_seat_touch_orientation(request->server, (int32_t)id, first);
    if (!sent)
        tc_fail(request, "touch point %ld is not down or its client has no touch of version 6",
                id);
}

void tc_cmd_touch(struct tc_request *request) {
    struct tc_server *server = request->server;
    const char *action = tc_arg(request, 1);
    long id = 0;
    double x = 0, y = 0;
    if (action && strcmp(action, "cancel") == 0) {
        if (tc_arg_count(request, 2, 2))
            tc_seat_touch_cancel(server);
        return;
    }
    /* Split off because these two describe a point that is already down and take no position. */
    if (action && (strcmp(action, "shape") == 0 || strcmp(action, "orientation") == 0)) {
        touch_detail(request, strcmp(action, "shape") == 0);
        return;
    }
    /* At most one of the three is true, so at most one of the calls at the end is made. A missing
       action leaves all of them false and ends in the usage message. */
    const bool down = action && strcmp(action, "down") == 0;
    const bool move = action && strcmp(action, "move") == 0;
    const bool up = action && strcmp(action, "up") == 0;
    if (!down && !move && !up) {
        tc_fail(request, "touch: down, move, up, shape, orientation or cancel");
        return;
    }
    /* Lifting a point needs only its id, so "up" has 3 words and x and y stay unread; the others
       have 5. */
    if (!tc_arg_count(request, up ? 3 : 5, up ? 3 : 5) || !tc_arg_int(request, 2, 0, 1000, &id) ||
        (!up && !read_position(request, 3, &x, &y)))
        return;
    /* The id must be free for "down" and in use for "move" and "up"; the result of the seat's
       function decides, and no list of points is kept here. */
    if (down && !tc_seat_touch_down(server, (int32_t)id, x, y))
        tc_fail(request, "no surface takes touch there, or point %ld is down already", id);
    if (move && !tc_seat_touch_move(server, (int32_t)id, x, y))
        tc_fail(request, "touch point %ld is not down", id);
    if (up && !tc_seat_touch_up(server, (int32_t)id))
        tc_fail(request, "touch point %ld is not down", id);
}

static void put_text_state(struct tc_request *request) {
    struct wlr_text_input_v3 *input = tc_text_input_active(request->server);
    tc_put_int(request, "enabled", input != NULL);
    /* Without an active text input "enabled" is 0 and is the only field put, so a reader must
       check it before looking for the others. */
    if (!input)
        return;
    struct tc_window *window = tc_window_of_surface(request->server, input->focused_surface);
    tc_put_int(request, "window", window ? window->id : 0);
    /* These come from the state the client last committed, not from requests still pending. Cursor
       and anchor are byte offsets into the surrounding text, as the protocol counts them. */
    tc_put_text(request, "surrounding", input->current.surrounding.text);
    tc_put_int(request, "cursor", input->current.surrounding.cursor);
    tc_put_int(request, "anchor", input->current.surrounding.anchor);
    tc_put_int(request, "hint", input->current.content_type.hint);
    tc_put_int(request, "purpose", input->current.content_type.purpose);
}

/* Clients see the manager's global go; the objects they hold stay inert. */
static void withdraw_text_input(struct tc_request *request) {
    struct tc_server *server = request->server;
    /* libwayland aborts when the same global is removed twice, so a second withdrawal has to fail
       here. The flag is not reset in this function. */
    if (server->text_input_withdrawn) {
        tc_fail(request, "the text-input manager is already withdrawn");
        return;
    }
    server->text_input_withdrawn = true;
    /* The global is removed but not destroyed, so a bind that a client sent before it heard of the
       removal still finds it. */
    wl_global_remove(server->text_input_manager->global);
}

/* text; text commit TEXT; text preedit TEXT [BEGIN END]; text delete BEFORE AFTER;
 * text withdraw */
void tc_cmd_text(struct tc_request *request) {
    const char *action = tc_arg(request, 1);
    if (!action) {
        put_text_state(request);
        return;
    }
    /* Handled before the active input is looked up, because withdrawing works without one. */
    if (strcmp(action, "withdraw") == 0) {
        if (tc_arg_count(request, 2, 2))
            withdraw_text_input(request);
        return;
    }
    struct wlr_text_input_v3 *input = tc_text_input_active(request->server);
    /* In the protocol, -1 for both ends of a preedit hides the cursor; the command can ask for
       that with "-1 -1". */
    long begin = -1, end = -1;
    if (strcmp(action, "commit") == 0) {
        if (!tc_arg_count(request, 3, 3) || !input)
            goto no_input;
        wlr_text_input_v3_send_commit_string(input, tc_arg(request, 2));
    } else if (strcmp(action, "preedit") == 0) {
        if (!tc_arg_count(request, 3, 5) || !input)
            goto no_input;
        const char *text = tc_arg(request, 2);
        if (request->words.count == 5 && (!tc_arg_int(request, 3, -1, 1 << 20, &begin) ||
                                          !tc_arg_int(request, 4, -1, 1 << 20, &end)))
            return;
        /* With no range given the cursor sits at the end of the text. Offsets are bytes, as strlen
           counts them: "né" in UTF-8 puts it at 3, not 2. */
        if (request->words.count == 3)
            begin = end = (long)strlen(text);
        wlr_text_input_v3_send_preedit_string(input, text, (int32_t)begin, (int32_t)end);
    } else if (strcmp(action, "delete") == 0) {
        long before = 0, after = 0;
        if (!tc_arg_count(request, 4, 4) || !tc_arg_int(request, 2, 0, 1 << 20, &before) ||
            !tc_arg_int(request, 3, 0, 1 << 20, &after))
            return;
        if (!input)
            goto no_input;
        /* Both lengths are in bytes and count outwards from the cursor: "text delete 1 0" takes
           the one byte before it, which is a whole character only in ASCII text. */
        wlr_text_input_v3_send_delete_surrounding_text(input, (uint32_t)before, (uint32_t)after);
    } else {
        tc_fail(request, "text: commit, preedit, delete or withdraw");
        return;
    }
    /* The client holds back a commit, preedit or deletion until this event arrives, so without it
       the command would have no visible effect. The failing paths leave before it. */
    wlr_text_input_v3_send_done(input);
    return;
/* Reached only by the jumps above, since the normal path has returned. */
no_input:
    tc_fail(request, "no enabled text input has the focus");
}

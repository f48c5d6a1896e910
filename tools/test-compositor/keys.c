/*
 * Turns text such as "ctrl+a" into the evdev codes to press, in order. tc_keys_parse peels
 * modifiers off the front and leaves the last part to key_code, which takes a raw code or searches
 * the keymap with find_keysym. Codes enter the chord through push, which guards its size. On
 * failure *error is set and the chord may already hold some codes.
 */
#include "keys.h"

#include <linux/input-event-codes.h>
#include <stdlib.h>
#include <string.h>

/* xkb keycodes are evdev codes plus 8: KEY_A is 30 in evdev and 38 in the keymap. */
enum { XKB_EVDEV_OFFSET = 8 };

static bool modifier_code(const char *name, size_t length, uint32_t *code) {
    static const struct {
        const char *name;
        uint32_t code;
    } modifiers[] = {{"shift", KEY_LEFTSHIFT}, {"ctrl", KEY_LEFTCTRL}, {"control", KEY_LEFTCTRL},
                     {"alt", KEY_LEFTALT},     {"super", KEY_LEFTMETA}, {"logo", KEY_LEFTMETA}};
    for (size_t i = 0; i < sizeof modifiers / sizeof modifiers[0]; ++i) {
        /* name runs on past the modifier ("alt+x"), so the length is compared as well; it also
           keeps "sh" from matching "shift". */
        if (strlen(modifiers[i].name) == length && strncmp(modifiers[i].name, name, length) == 0) {
            *code = modifiers[i].code;
            return true;
        }
    }
    return false;
}

/* found stays 0 until a key matches; level means something only after that. */
struct keysym_search {
    xkb_keysym_t keysym;
    xkb_keycode_t found;
    xkb_level_index_t level;
};

static void find_keysym(struct xkb_keymap *keymap, xkb_keycode_t key, void *data) {
    struct keysym_search *search = data;
    /* A key that gives the symbol without Shift cannot be bettered. */
    if (search->found && search->level == 0)
        return;
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, 0);
    /* Only the first layout and its first two levels count, because Shift is the one modifier
       key_code can add. On equal levels the earlier key stays. */
    for (xkb_level_index_t level = 0; level < levels && level < 2; ++level) {
        const xkb_keysym_t *syms = NULL;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms);
        if (count == 1 && syms[0] == search->keysym && (!search->found || level < search->level)) {
            search->found = key;
            search->level = level;
        }
    }
}

static bool push(struct tc_key_chord *chord, uint32_t code, const char **error) {
    if (chord->count == TC_MAX_CHORD) {
        *error = "too many keys in one chord";
        return false;
    }
    chord->keycodes[chord->count++] = code;
    return true;
}

static bool key_code(struct xkb_keymap *keymap, const char *name, struct tc_key_chord *chord,
                     const char **error) {
    if (strncmp(name, "code:", 5) == 0) {
        char *end = NULL;
        const long code = strtol(name + 5, &end, 10);
        if (name[5] == '\0' || *end != '\0' || code < 1 || code > KEY_MAX) {
            *error = "code:N needs an evdev key code";
            return false;
        }
        return push(chord, (uint32_t)code, error);
    }
    struct keysym_search search = {.keysym = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS)};
    if (search.keysym == XKB_KEY_NoSymbol) {
        *error = "unknown key name";
        return false;
    }
    xkb_keymap_key_for_each(keymap, find_keysym, &search);
    if (!search.found) {
        *error = "the keymap has no key for that name";
        return false;
    }
    /* On a US keymap "A" is level 1 of the A key, giving KEY_LEFTSHIFT, then 30. */
    if (search.level == 1 && !push(chord, KEY_LEFTSHIFT, error))
        return false;
    return push(chord, search.found - XKB_EVDEV_OFFSET, error);
}

bool tc_keys_parse(struct xkb_keymap *keymap, const char *text, struct tc_key_chord *chord,
                   const char **error) {
    chord->count = 0;
    const char *part = text;
    const char *plus;
    /* A lone "+" or a trailing "+" is the plus key itself. */
    while ((plus = strchr(part, '+')) && plus != part && plus[1] != '\0') {
        uint32_t code = 0;
        if (!modifier_code(part, (size_t)(plus - part), &code)) {
            *error = "unknown modifier (shift, ctrl, alt, super)";
            return false;
        }
        if (!push(chord, code, error))
            return false;
        part = plus + 1;
    }
    /* "ctrl++" gets here with "+" left over, and xkb knows that key as "plus". */
    if (strcmp(part, "+") == 0)
        part = "plus";
    return key_code(keymap, part, chord, error);
}

#pragma once

#include <stdbool.h>
#include <stdint.h>
#include <xkbcommon/xkbcommon.h>

enum { TC_MAX_CHORD = 8 };

/* Keys pressed in order and released in reverse: modifiers, then the key. */
struct tc_key_chord {
    int count;
    uint32_t keycodes[TC_MAX_CHORD]; /* evdev codes */
};

/* Reads "MOD+...+KEY": MOD is shift, ctrl, alt or super; KEY an xkb keysym
 * name ("a", "Return", "A", "exclam": shift is added where the keymap needs
 * it) or code:N for an evdev code. */
bool tc_keys_parse(struct xkb_keymap *keymap, const char *text, struct tc_key_chord *chord,
                   const char **error);

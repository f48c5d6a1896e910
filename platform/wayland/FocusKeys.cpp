/*
 * Holds pressed keys in a set, so a repeated press still needs just one release, and modifiers as
 * a single flag.
 */
#include "platform/wayland/FocusKeys.h"

#include <utility>

void FocusKeys::restart() {
    pressed_.clear();
    modifiersShown_ = false;
}

void FocusKeys::press(uint32_t key) {
    pressed_.insert(key);
}

bool FocusKeys::release(uint32_t key) {
    return pressed_.erase(key) != 0;
}

void FocusKeys::showModifiers(uint32_t depressed, uint32_t latched, uint32_t locked,
                              uint32_t group) {
    modifiersShown_ = (depressed | latched | locked | group) != 0;
}

FocusKeys::Left FocusKeys::leave() {
    // Copied before restart() empties both fields.
    Left left{{pressed_.begin(), pressed_.end()}, modifiersShown_};
    restart();
    return left;
}

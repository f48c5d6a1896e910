/*
 * Translates Linux input codes into text, repeat and modifier answers by pairing libxkbcommon's
 * key state with the compose state of the user's locale.
 */
#include "platform/raw/RawKeyboard.h"

#include "platform/raw/RawInputRules.h"

#include <cstdlib>

namespace Tesk {

namespace {

// libxkbcommon numbers keys from the Linux codes plus 8.
constexpr std::uint32_t xkbKeycode(std::uint32_t code) {
    return code + 8;
}

} // namespace

bool RawKeyboard::create(std::string& error) {
    if (!keys.compileDefault()) {
        error = "Could not compile the raw keyboard keymap; include xkeyboard-config";
        return false;
    }
    // The compose state takes its context from keys, so this step has to follow compileDefault().
    compose = RawCompose(keys.context(), composeLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                                                     std::getenv("LANG")));
    return true;
}

void RawKeyboard::release() {
    // The compose state goes first because it was built on the context that keys gives up next.
    compose = RawCompose();
    keys.clear();
}

void RawKeyboard::update(std::uint32_t code, bool down) {
    keys.updateKey(xkbKeycode(code), down);
}

std::string RawKeyboard::text(std::uint32_t code, bool composing) {
    if (composing) {
        // An answer from the compose state wins even when it is an empty string; without one, the
        // key's plain text follows.
        if (auto composed = compose.feed(keys.keysym(xkbKeycode(code)))) {
            return *composed;
        }
    }
    return keys.text(xkbKeycode(code));
}

bool RawKeyboard::repeats(std::uint32_t code) const {
    return keys.repeats(xkbKeycode(code));
}

std::uint32_t RawKeyboard::modifierMask() const {
    return keys.modifierMask();
}

XkbKeyboard::Modifiers RawKeyboard::modifiers() const {
    return keys.modifiers();
}

void RawKeyboard::resetCompose() {
    compose.reset();
}

} // namespace Tesk

/*
 * Turns key events from the session's devices into callbacks on the one focused output. An event
 * passes the shared key count, then the keyboard state, then the chord checks, and only what is
 * left is delivered and may start the repeat. Chord marks do two jobs: they swallow the release of
 * a VT-switch key, and they hide keys held during a focus change from the new output. The focus is
 * a weak pointer, so methods lock it first, which keeps the target alive while its callbacks run.
 */
#include "platform/raw/RawKeyRouter.h"

#include "platform/raw/RawInputRules.h"

#include <array>
#include <utility>

namespace Tesk {

namespace {

// The keys that follow the focus: both Controls, Shifts, Alts and Metas.
bool isModifierKey(std::uint32_t code) {
    static constexpr std::array<std::uint32_t, 8> modifierKeys{29, 42, 54, 56, 97, 100, 125, 126};
    for (const std::uint32_t modifier : modifierKeys) {
        if (modifier == code) {
            return true;
        }
    }
    return false;
}

template <typename Callback, typename... Arguments>
void call(const Callback& callback, Arguments&&... arguments) {
    if (callback) {
        callback(std::forward<Arguments>(arguments)...);
    }
}

} // namespace

RawKeyRouter::RawKeyRouter(RawKeyboard& keyboard, std::function<void(int vt)> switchVtTo)
    : keys(keyboard)
    , switchVt(std::move(switchVtTo)) {}

void RawKeyRouter::key(std::set<std::uint32_t>& deviceKeys, std::uint32_t code, bool pressed,
                       std::uint32_t timeMs, double nowMs) {
    if (!held.change(deviceKeys, code, pressed)) {
        return;
    }
    // Updated before the mask is read, and even without a focus, so the state follows the keys
    // really held.
    keys.update(code, pressed);
    const std::shared_ptr<const RawKeyTarget> target = focus.lock();
    if (pressed) {
        if (const std::optional<int> vt = RawHeldKeys::vtSwitch(code, keys.modifierMask())) {
            held.addChord(code);
            call(switchVt, *vt);
            return;
        }
    }
    if (held.isChord(code)) {
        if (!pressed) {
            // The mark lasts until the key goes up, so its next press is an ordinary one again.
            held.removeChord(code);
        }
        return;
    }
    if (!target) {
        // The focused output may have gone while its key was repeating; the release must still end
        // the repeat.
        repeating.release(code);
        return;
    }
    deliver(target, code, pressed, timeMs, nowMs);
}

void RawKeyRouter::deliver(const std::shared_ptr<const RawKeyTarget>& target, std::uint32_t code,
                           bool pressed, std::uint32_t timeMs, double nowMs) {
    const OutputCallbacks& bundle = target->bundle();
    call(bundle.redraw);
    call(bundle.key, code, pressed ? 1u : 0u, timeMs);
    notifyModifiers(target.get());
    if (!pressed) {
        repeating.release(code);
        return;
    }
    const std::string text = keys.text(code, true);
    if (!text.empty()) {
        call(bundle.text, text);
    }
    if (keys.repeats(code)) {
        repeating.start(code, nowMs);
    }
}

void RawKeyRouter::repeat(double nowMs) {
    // Taken before the focus is checked, so a due repeat is used up and rescheduled even when
    // nobody hears it.
    const std::optional<std::uint32_t> code = repeating.take(nowMs);
    const std::shared_ptr<const RawKeyTarget> target = focus.lock();
    if (!code || !target) {
        return;
    }
    const OutputCallbacks& bundle = target->bundle();
    call(bundle.keyRepeat, *code, rawEventTimeMs(nowMs));
    const std::string text = keys.text(*code, false);
    if (!text.empty()) {
        call(bundle.textRepeat, text);
    }
}

void RawKeyRouter::moveFocus(const std::shared_ptr<const RawKeyTarget>& target, double nowMs) {
    const std::shared_ptr<const RawKeyTarget> previous = focus.lock();
    if (previous == target) {
        return;
    }
    repeating.stop();
    keys.resetCompose();
    moveHeldKeys(previous.get(), target.get(), nowMs);
    // Set after the old output's key releases and before the focus callbacks, which therefore see
    // the new focus if they ask.
    focus = target;
    if (previous) {
        clearModifiers(*previous);
        call(previous->bundle().focus, false);
    }
    if (target) {
        call(target->bundle().focus, true);
    }
    notifyModifiers(target.get());
}

void RawKeyRouter::moveHeldKeys(const RawKeyTarget* from, const RawKeyTarget* to, double nowMs) {
    const std::uint32_t time = rawEventTimeMs(nowMs);
    for (const std::uint32_t code : held.held()) {
        if (from != nullptr && !held.isChord(code)) {
            call(from->bundle().key, code, 0u, time);
        }
        // With Shift and another key held, the old output hears both go up, while the new one
        // hears only Shift go down; the other key stays silent until it is released and pressed
        // again.
        if (!isModifierKey(code)) {
            held.addChord(code);
        } else if (to != nullptr) {
            call(to->bundle().key, code, 1u, time);
        }
    }
}

void RawKeyRouter::releaseAll(double nowMs) {
    const std::shared_ptr<const RawKeyTarget> target = focus.lock();
    const std::uint32_t time = rawEventTimeMs(nowMs);
    for (const std::uint32_t code : held.held()) {
        if (target && !held.isChord(code)) {
            call(target->bundle().key, code, 0u, time);
        }
        keys.update(code, false);
    }
    // Emptied before moveFocus, which would otherwise release the same keys towards the output a
    // second time.
    held.clear();
    repeating.stop();
    keys.resetCompose();
    // A lock can outlast the key releases; moveFocus then clears it for the output.
    notifyModifiers(target.get());
    moveFocus(nullptr, nowMs);
}

void RawKeyRouter::clearModifiers(const RawKeyTarget& target) const {
    const XkbKeyboard::Modifiers state = keys.modifiers();
    // With all four at zero the target has already heard that nothing is in effect, so no second
    // call is made.
    const bool shown = (state.depressed | state.latched | state.locked | state.group) != 0;
    if (shown && target.bundle().modifiers) {
        target.bundle().modifiers(0, 0, 0, 0);
    }
}

void RawKeyRouter::notifyModifiers(const RawKeyTarget* target) const {
    if (target == nullptr || !target->bundle().modifiers) {
        return;
    }
    const XkbKeyboard::Modifiers state = keys.modifiers();
    target->bundle().modifiers(state.depressed, state.latched, state.locked, state.group);
}

} // namespace Tesk

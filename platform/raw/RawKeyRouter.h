#pragma once

#include "platform/raw/RawHeldKeys.h"
#include "platform/raw/RawKeyRepeat.h"
#include "platform/raw/RawKeyTarget.h"
#include "platform/raw/RawKeyboard.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace Tesk {

// The session's keyboard focus and everything keys do: counting them across
// keyboards, VT-switch chords, delivery with text and modifiers to the one
// focused output, repeat, and what moving the focus does to held keys.
// Times: nowMs is session time in milliseconds; callbacks get it truncated
// to 32 bits.
class RawKeyRouter {
public:
    // Keys go through the session's keyboard; switchVt is asked to switch
    // to VT 1 to 12 by a Control+Alt+F-key chord.
    RawKeyRouter(RawKeyboard& keyboard, std::function<void(int vt)> switchVt);
    // One key event of one device, whose own held keys are given; timeMs is
    // the event's time for the key callback.
    void key(std::set<std::uint32_t>& deviceKeys, std::uint32_t code, bool pressed,
             std::uint32_t timeMs, double nowMs);
    // The pump's repeat: at most one per call, none before it is due.
    void repeat(double nowMs);
    std::optional<double> nextRepeat() const { return repeating.deadline(); }

    // Moves the focus (null: nowhere); the caller has checked that the
    // target may take it. The old output hears every held key released and
    // no modifier left in effect. Held modifiers follow the focus; other
    // held keys never reach the new output.
    void moveFocus(const std::shared_ptr<const RawKeyTarget>& target, double nowMs);
    std::shared_ptr<const RawKeyTarget> focused() const { return focus.lock(); }
    bool holdsFocus(const RawKeyTarget& target) const { return focused().get() == &target; }

    // The VT is given away: held keys are released towards the focus (chord
    // keys excepted) and in the keyboard state, everything held is
    // forgotten and the focus cleared. Devices forget their own keys.
    void releaseAll(double nowMs);
    // A text field gained focus: a half-typed sequence is dropped.
    void resetCompose() { keys.resetCompose(); }
    // Shift 1, Control 2, Alt 4, Super 8.
    std::uint32_t modifierMask() const { return keys.modifierMask(); }

private:
    void deliver(const std::shared_ptr<const RawKeyTarget>& target, std::uint32_t code, bool pressed,
                 std::uint32_t timeMs, double nowMs);
    void notifyModifiers(const RawKeyTarget* target) const;
    // The target, last told the keyboard's state, hears that nothing is in effect.
    void clearModifiers(const RawKeyTarget& target) const;
    void moveHeldKeys(const RawKeyTarget* from, const RawKeyTarget* to, double nowMs);

    RawKeyboard& keys;
    RawHeldKeys held;
    RawKeyRepeat repeating;
    std::weak_ptr<const RawKeyTarget> focus;
    std::function<void(int vt)> switchVt;
};

} // namespace Tesk

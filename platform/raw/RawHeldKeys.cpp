/*
 * Merges the key state of several keyboards into one by pairing each device's own set of held
 * codes with a shared count per code. The set filters out a device's repeated presses and stray
 * releases, so the count is the number of devices that have the key down.
 */
#include "platform/raw/RawHeldKeys.h"

namespace Tesk {

namespace {

constexpr std::uint32_t keyF1 = 59;
constexpr std::uint32_t keyF10 = 68;
constexpr std::uint32_t keyF11 = 87;
constexpr std::uint32_t keyF12 = 88;
// Modifier mask bits of Control and Alt.
constexpr std::uint32_t controlAndAlt = 2 | 4;

} // namespace

bool RawHeldKeys::change(std::set<std::uint32_t>& deviceKeys, std::uint32_t code, bool pressed) {
    if (pressed) {
        // The insert comes first, so a press this device already holds never reaches the count.
        // Two keyboards pressing one key give true, then false.
        return deviceKeys.insert(code).second && counts[code]++ == 0;
    }
    if (deviceKeys.erase(code) == 0) {
        return false;
    }
    const auto count = counts.find(code);
    if (count == counts.end() || count->second == 0) {
        return false;
    }
    if (--count->second != 0) {
        return false;
    }
    counts.erase(count);
    return true;
}

std::vector<std::uint32_t> RawHeldKeys::held() const {
    std::vector<std::uint32_t> keys;
    for (const auto& [code, count] : counts) {
        if (count != 0) {
            keys.push_back(code);
        }
    }
    return keys;
}

void RawHeldKeys::clear() {
    counts.clear();
    chords.clear();
}

std::optional<int> RawHeldKeys::vtSwitch(std::uint32_t code, std::uint32_t modifierMask) {
    if ((modifierMask & controlAndAlt) != controlAndAlt) {
        return std::nullopt;
    }
    if (code >= keyF1 && code <= keyF10) {
        return static_cast<int>(code - keyF1 + 1);
    }
    // These codes do not follow F10's, so they need their own offset: 88 - 87 + 11 = 12.
    if (code == keyF11 || code == keyF12) {
        return static_cast<int>(code - keyF11 + 11);
    }
    return std::nullopt;
}

} // namespace Tesk

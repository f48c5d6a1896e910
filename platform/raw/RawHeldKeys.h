#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace Tesk {

// Which keys the session's keyboards hold: a key counts as down from its
// first press on any keyboard to its last release, and chord keys are those
// whose remaining events must reach nobody.
class RawHeldKeys {
public:
    // One event of a device whose own held keys are given. True when the
    // session sees it: the first press of the key or its last release.
    // Repeated presses and unmatched releases of a device change nothing.
    bool change(std::set<std::uint32_t>& deviceKeys, std::uint32_t code, bool pressed);
    // Keys some device holds, ascending.
    std::vector<std::uint32_t> held() const;

    void addChord(std::uint32_t code) { chords.insert(code); }
    bool isChord(std::uint32_t code) const { return chords.contains(code); }
    void removeChord(std::uint32_t code) { chords.erase(code); }
    // Forgets every count and chord key.
    void clear();

    // The VT a Control+Alt chord with this key switches to: F1 to F10 give 1
    // to 10, F11 and F12 give 11 and 12.
    static std::optional<int> vtSwitch(std::uint32_t code, std::uint32_t modifierMask);

private:
    std::map<std::uint32_t, unsigned> counts;
    std::set<std::uint32_t> chords;
};

} // namespace Tesk

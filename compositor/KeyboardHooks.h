#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Tesk {

class Compositor;

// One window's keyboard hooks, the same for a Wayland client and a raw
// output: each passes its event to the compositor callbacks, holding window
// destruction back while they run.
struct KeyboardHooks {
    std::function<void(uint32_t key, uint32_t state, uint32_t timeMs)> key;
    std::function<void(uint32_t key, uint32_t timeMs)> keyRepeat;
    std::function<void(const std::string& utf8)> text;
    std::function<void(const std::string& utf8)> textRepeat;
    std::function<void(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)>
        modifiers;

    static KeyboardHooks make(Compositor& compositor, uint32_t windowId);
};

} // namespace Tesk

#pragma once

#include "app/InputSample.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Tesk {

// What an output that reads its own input reports to the window it shows.
// An empty member is skipped by the output.
struct OutputCallbacks {
    std::function<void(const Vorel::InputSample& sample)> input;
    std::function<void(std::uint32_t key, std::uint32_t state, std::uint32_t timeMs)> key;
    std::function<void(std::uint32_t key, std::uint32_t timeMs)> keyRepeat;
    std::function<void(const std::string& utf8)> text;
    std::function<void(const std::string& utf8)> textRepeat;
    std::function<void(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                       std::uint32_t group)>
        modifiers;
    std::function<void(int width, int height)> resize;
    std::function<void(bool active)> outputState;
    std::function<void(bool focused)> focus;
    // True when presentation has stopped.
    std::function<bool()> suspend;
    std::function<void()> redraw;
};

} // namespace Tesk

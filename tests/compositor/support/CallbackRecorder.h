#pragma once

#include "compositor/tesk_compositor.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TeskTest {

// C callbacks that write one line per call, "<event> <window> <values...>",
// into the recorder passed as their opaque pointer. `during` runs inside
// every call after its line was written.
struct CallbackRecorder {
    std::vector<std::string> lines;
    // A drag event's record, whose pointers are stale once the call
    // returned, with copies of what they pointed to.
    struct Drag {
        TeskDragEvent record;
        std::string phase;
        std::vector<uint8_t> data;
    };
    std::vector<Drag> drags;
    std::function<void()> during;

    TeskCompositorCallbacks compositorTable();
    TeskRawCallbacks rawTable();
    // Registers every table and callback with this recorder.
    void registerAll();
    void write(std::string line);
    // The lines since the last take.
    std::vector<std::string> take();
};

} // namespace TeskTest

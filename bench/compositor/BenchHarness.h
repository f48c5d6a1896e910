#pragma once

#include "bench/compositor/CompositorStack.h"
#include "bench/compositor/ProcessFigures.h"
#include "compositor/tesk_compositor.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace TeskBench {

// The process's compositor stack with the engine loop's frame steps: pump,
// draw what changed, present, then wait as the engine loop does.
class BenchHarness : public CompositorStack {
public:
    using CompositorStack::CompositorStack;

    // A top bar made through the C function, its UI one red box, on the
    // named output (none: the first); 0 on failure.
    uint32_t openBar(const char* display = nullptr);
    // A window made through the C function with openBar's box; 0 on failure.
    uint32_t openWithBox(const TeskWindowCreateOptions& options);
    // Gives the window's UI openBar's one red box.
    void addBox(uint32_t id);
    // A toplevel of that size cleared in one opaque colour (0xRRGGBB); 0 on
    // failure.
    uint32_t openToplevel(const char* appId, int width, int height, uint32_t rgb);
    // Runs the loop until the window's first frame went out; false after 30 s.
    bool showFirstFrame(uint32_t id);
    // Runs the loop until the window has presented what it was asked to
    // draw; false after 30 s.
    bool showCurrentFrame(uint32_t id);
    void pass(double waitSeconds);
    // Runs the loop until done() holds; false after 30 s.
    bool passUntil(const std::function<bool()>& done);

private:
    void draw(uint32_t id);
};

} // namespace TeskBench

#pragma once

#include "tools/test-compositor/control/CompositorControl.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Checks of drawn pixels that allow for a renderer's rounding and blending.

// True when each channel of the two 0xRRGGBB colours differs by at most `levels`.
bool coloursNear(uint32_t first, uint32_t second, int levels);

// A rectangle of an output's buffer pixels; the empty output is the first.
struct PixelRegion {
    int x;
    int y;
    int width;
    int height;
    std::string output{};
};

// The region's pixels, each 0xRRGGBB, rows top first.
std::vector<uint32_t> regionPixels(TeskTest::CompositorControl& control, const PixelRegion& region);

// How many pixels of the region are within `levels` of `colour`.
int pixelsNear(TeskTest::CompositorControl& control, const PixelRegion& region, uint32_t colour,
               int levels);

// Polls what the compositor shows until `done` holds; false after a bound
// far beyond any frame's time on a loaded machine.
template <typename Condition>
bool eventually(Condition done) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > bound) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

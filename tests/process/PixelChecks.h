#pragma once

#include "tests/support/wayland/CompositorControl.h"

#include <cstdint>
#include <vector>

// Checks of drawn pixels that allow for a renderer's rounding and blending.

// True when each channel of the two 0xRRGGBB colours differs by at most `levels`.
bool coloursNear(uint32_t first, uint32_t second, int levels);

// The output's pixels in the rectangle, each 0xRRGGBB, rows top first.
std::vector<uint32_t> regionPixels(TeskTest::CompositorControl& control, int x, int y, int width,
                                   int height);

// How many pixels of the rectangle are within `levels` of `colour`.
int pixelsNear(TeskTest::CompositorControl& control, int x, int y, int width, int height,
               uint32_t colour, int levels);

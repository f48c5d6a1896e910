#pragma once

#include "images/PixelView.h"

#include <cstdint>
#include <span>
#include <stop_token>

namespace Vorel {

// Separable box blur in place over width x height RGBA8 pixels: each pass a
// horizontal then a vertical step; a step sets every channel to the integer
// mean (remainder dropped) of the 2 x radius + 1 positions around it, edge
// pixels repeating past the edges. Exact for every radius of at least 1; a
// step costs time proportional to the line length plus min(radius, length).
// Returns early, the pixels half done, once `stop` asks.
void boxBlur(std::span<std::uint8_t> pixels, int width, int height, int radius, int passes,
             std::stop_token stop = {});

// The passes of that blur worth running: no more than asked, and none
// beyond those after which the image no longer changes. A step's output
// reaches a channel's largest value only where its whole window holds it, so
// each pass widens the area below that value by `radius` both across and
// down: within ceil((longer side - 1) / radius) passes the largest value is
// gone, while the least value never falls. After (largest - least) such
// rounds each channel is uniform, which every further pass keeps.
int boxBlurPassesThatChange(const PixelView& image, int radius, int passes);

} // namespace Vorel

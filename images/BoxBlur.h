#pragma once

#include <cstdint>
#include <span>

namespace Vorel {

// Separable box blur in place over width x height RGBA8 pixels: each pass a
// horizontal then a vertical step; a step sets every channel to the integer
// mean (remainder dropped) of the 2 x radius + 1 positions around it, edge
// pixels repeating past the edges. Exact for every radius of at least 1; a
// step costs time proportional to the line length plus min(radius, length).
void boxBlur(std::span<std::uint8_t> pixels, int width, int height, int radius, int passes);

} // namespace Vorel

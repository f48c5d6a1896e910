#pragma once

#include "images/PixelView.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vorel {

// Grey values (0.299 R + 0.587 G + 0.114 B) of a rows x columns grid over
// the image, sampled bilinearly with half-pixel centres; row-major. Equal
// neighbours give their value exactly.
std::vector<double> sampleGreyGrid(const PixelView& image, int rows, int columns);
// The 8 x 8 lowest frequencies of the 2-D DCT-II of a 32 x 32 grid, index
// 8 u + v for horizontal frequency u and vertical v.
std::array<double, 64> lowFrequencyDct(const std::vector<double>& grid);
// Bit 63 - i set when coefficient i (1..63) exceeds their median; bit 63 is 0.
std::uint64_t phash(const PixelView& image);
// Bit 63 - (8 row + column) set when a sample of the 8 x 9 grid is brighter
// than its right neighbour.
std::uint64_t dhash(const PixelView& image);
// "phash" (also null) or "dhash"; empty for any other name.
std::optional<std::uint64_t> perceptualHashNamed(const PixelView& image, const char* algorithm);
// Sixteen lower-case hexadecimal digits.
std::string u64_to_hex(std::uint64_t value);

} // namespace Vorel

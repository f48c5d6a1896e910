#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Literal implementations of the image formulas, written step by step from
// their description and kept apart from the product's kernels, which must
// give the same bytes.
namespace ImageReference {

using Pixels = std::vector<std::uint8_t>;

struct Stop {
    float offset, r, g, b, a;
};

// Empty for a refused gradient.
std::optional<Pixels> gradient(const std::string& type, int width, int height,
                               std::vector<Stop> stops, const std::vector<float>& values,
                               const char* spread);
Pixels resize(const Pixels& source, int sw, int sh, int width, int height);
Pixels blur(const Pixels& source, int width, int height, int radius, int passes);
std::vector<double> greyGrid(const Pixels& image, int width, int height, int rows, int columns);
std::vector<double> dct(const std::vector<double>& grid);
std::uint64_t phash(const Pixels& image, int width, int height);
std::uint64_t dhash(const Pixels& image, int width, int height);

} // namespace ImageReference

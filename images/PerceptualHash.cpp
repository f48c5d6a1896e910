/*
 * Reduces an image to a 64-bit fingerprint that can be compared with others. Both algorithms first
 * shrink the image to a small grey grid, so its original size drops out. phash transforms that
 * grid into frequencies and compares them with their median, while dhash compares neighbouring
 * samples directly. The only shared state is a constant cosine table, built on first use.
 */
#include "images/PerceptualHash.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace Vorel {

namespace {

// The side is also built into the 64 in the cosine table (2 x 32) and into the factors of
// dctScale, so these must change together.
constexpr int dctSide = 32;
constexpr int frequencies = 8;

// Expects four bytes per pixel and rows without padding: in an image 100 wide, pixel (3, 2) starts
// at byte (2 x 100 + 3) x 4 = 812. The fourth byte is ignored. Coordinates are not checked;
// sampleTap keeps them inside.
double greyAt(const PixelView& image, int x, int y) {
    const std::uint8_t* p =
        image.pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                        static_cast<std::size_t>(x)) *
                           4;
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

struct SampleTap {
    int first = 0;
    int second = 0;
    double weight = 0;
};

// Finds the two pixels around a sample and the share of the second. Shrinking 100 pixels to 8,
// index 0 lies at 0.5 x 12.5 - 0.5 = 5.75: pixels 5 and 6, weight 0.75. Stretching 4 to 8, index 0
// lies at -0.25 and is clamped to pixel 0 with weight 0, while index 7 lies at 3.25 and uses pixel
// 3 twice. The size must be at least 1.
SampleTap sampleTap(int index, int size, int count) {
    const double s = (index + 0.5) * (static_cast<double>(size) / count) - 0.5;
    SampleTap tap;
    tap.first = std::max(static_cast<int>(std::floor(s)), 0);
    tap.second = std::min(tap.first + 1, size - 1);
    tap.weight = std::clamp(s - tap.first, 0.0, 1.0);
    return tap;
}

// cos((2 n + 1) k pi / 64) for frequency k and position n.
const std::array<std::array<double, dctSide>, frequencies>& dctCosines() {
    static const auto table = [] {
        std::array<std::array<double, dctSide>, frequencies> cosines{};
        for (int k = 0; k < frequencies; ++k)
            for (int n = 0; n < dctSide; ++n)
                cosines[k][n] = std::cos((2 * n + 1) * k * std::numbers::pi / 64);
        return cosines;
    }();
    return table;
}

// The orthonormal DCT-II factors for 32 samples: sqrt(1/32) for frequency 0, sqrt(2/32) for the
// others.
double dctScale(int k) {
    return k == 0 ? 0.1767766952966369 : 0.25;
}

} // namespace

// Nested interpolations, equal to the four-weight bilinear sum but exact
// where neighbours are equal: the sum's rounding would set dhash bits on a
// uniform image.
std::vector<double> sampleGreyGrid(const PixelView& image, int rows, int columns) {
    std::vector<double> grid;
    grid.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    for (int j = 0; j < rows; ++j) {
        const SampleTap r = sampleTap(j, image.height, rows);
        for (int k = 0; k < columns; ++k) {
            const SampleTap c = sampleTap(k, image.width, columns);
            const double top00 = greyAt(image, c.first, r.first);
            const double top = top00 + (greyAt(image, c.second, r.first) - top00) * c.weight;
            const double bottom00 = greyAt(image, c.first, r.second);
            const double bottom =
                bottom00 + (greyAt(image, c.second, r.second) - bottom00) * c.weight;
            grid.push_back(top + (bottom - top) * r.weight);
        }
    }
    return grid;
}

// The grid must hold 32 x 32 values, which is not checked. The sum is taken directly, 1024 terms
// for each of the 64 coefficients.
std::array<double, 64> lowFrequencyDct(const std::vector<double>& grid) {
    const auto& cosines = dctCosines();
    std::array<double, 64> coefficients{};
    for (int u = 0; u < frequencies; ++u)
        for (int v = 0; v < frequencies; ++v) {
            double sum = 0;
            for (int y = 0; y < dctSide; ++y)
                for (int x = 0; x < dctSide; ++x)
                    sum += grid[static_cast<std::size_t>(y * dctSide + x)] * cosines[u][x] *
                           cosines[v][y];
            coefficients[static_cast<std::size_t>(8 * u + v)] = dctScale(u) * dctScale(v) * sum;
        }
    return coefficients;
}

std::uint64_t phash(const PixelView& image) {
    const std::array<double, 64> coefficients =
        lowFrequencyDct(sampleGreyGrid(image, dctSide, dctSide));
    std::array<double, 63> ordered;
    // Coefficient 0 reflects only overall brightness and is left out. The other 63 are copied
    // because nth_element reorders them, while the bits below depend on the original positions.
    // With an odd count the median is a single element, index 31.
    std::copy(coefficients.begin() + 1, coefficients.end(), ordered.begin());
    std::nth_element(ordered.begin(), ordered.begin() + 31, ordered.end());
    const double median = ordered[31];
    std::uint64_t hash = 0;
    // The comparison is strict, so at most 31 bits are set; an all-black image has only zero
    // coefficients and hashes to 0.
    for (int i = 1; i < 64; ++i)
        if (coefficients[static_cast<std::size_t>(i)] > median)
            hash |= std::uint64_t{1} << (63 - i);
    return hash;
}

std::uint64_t dhash(const PixelView& image) {
    // Nine samples per row give eight neighbour pairs. Row 1, column 2 compares samples 11 and 12
    // and decides bit 53. Equal samples leave their bit 0.
    const std::vector<double> grid = sampleGreyGrid(image, 8, 9);
    std::uint64_t hash = 0;
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k)
            if (grid[static_cast<std::size_t>(j * 9 + k)] >
                grid[static_cast<std::size_t>(j * 9 + k + 1)])
                hash |= std::uint64_t{1} << (63 - (8 * j + k));
    return hash;
}

// Names must match exactly, case included: "PHash" gives no result.
std::optional<std::uint64_t> perceptualHashNamed(const PixelView& image, const char* algorithm) {
    const std::string_view name = algorithm ? algorithm : "phash";
    if (name == "phash")
        return phash(image);
    if (name == "dhash")
        return dhash(image);
    return std::nullopt;
}

std::string u64_to_hex(std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Digits are filled from the right and leading zeros stay, so 255 gives fourteen zeros
    // followed by "ff".
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = digits[value & 0xf];
    return text;
}

} // namespace Vorel

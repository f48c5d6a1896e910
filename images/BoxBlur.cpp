#include "images/BoxBlur.h"

#include <algorithm>
#include <vector>

namespace Vorel {

namespace {

// Sums of up to 2 x radius + 1 bytes: 32 bits while they fit, else 64.
constexpr std::int64_t largestNarrowWindow = 4095;

// Four channels of sums, and the reals that divide them: floats divide
// exactly up to the narrow windows, doubles beyond.
template <class Sum>
struct Wide;
template <>
struct Wide<std::int32_t> {
    typedef std::int32_t Lanes __attribute__((vector_size(16)));
    typedef float RealLanes __attribute__((vector_size(16)));
    using Real = float;
};
template <>
struct Wide<std::int64_t> {
    typedef std::int64_t Lanes __attribute__((vector_size(32)));
    typedef double RealLanes __attribute__((vector_size(32)));
    using Real = double;
};

// floor(sum / window) as (sum + 0.5) x (1 / window): the true value is at
// least 0.5 / window away from an integer, far more than the rounding error
// for these windows, so the truncation is exact.
template <class Sum>
class Divider {
public:
    explicit Divider(std::int64_t window)
        : inverse_(static_cast<typename Wide<Sum>::Real>(1.0 / static_cast<double>(window))) {}
    void store(const typename Wide<Sum>::Lanes& sum, std::uint8_t* out) const {
        using W = Wide<Sum>;
        const typename W::Real half = 0.5;
        const typename W::RealLanes mean =
            (__builtin_convertvector(sum, typename W::RealLanes) + half) * inverse_;
        const typename W::Lanes bytes = __builtin_convertvector(mean, typename W::Lanes);
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = static_cast<std::uint8_t>(bytes[lane]);
    }

private:
    typename Wide<Sum>::Real inverse_;
};

// Vectors travel by reference only: 64-bit lanes make them wider than the
// registers the platform's calls pass them in.
template <class Sum>
void addPixel(typename Wide<Sum>::Lanes& sum, const std::uint8_t* p, Sum times) {
    sum += typename Wide<Sum>::Lanes{p[0], p[1], p[2], p[3]} * times;
}

template <class Sum>
void slide(typename Wide<Sum>::Lanes& sum, const std::uint8_t* added,
           const std::uint8_t* removed) {
    using Lanes = typename Wide<Sum>::Lanes;
    sum += Lanes{added[0], added[1], added[2], added[3]} -
           Lanes{removed[0], removed[1], removed[2], removed[3]};
}

// The window's sum around position 0: the first pixel radius + 1 times, the
// next ones once, the last pixel as often as the window reaches past it.
template <class Sum>
void startingSum(typename Wide<Sum>::Lanes& sum, const std::uint8_t* line, std::size_t stride,
                 int count, std::int64_t radius) {
    const std::int64_t inside = std::min<std::int64_t>(radius, count - 1);
    sum = typename Wide<Sum>::Lanes{};
    addPixel<Sum>(sum, line, static_cast<Sum>(radius + 1));
    for (std::int64_t i = 1; i <= inside; ++i)
        addPixel<Sum>(sum, line + static_cast<std::size_t>(i) * stride, 1);
    addPixel<Sum>(sum, line + static_cast<std::size_t>(count - 1) * stride,
                  static_cast<Sum>(radius - inside));
}

template <class Sum>
void blurRow(const std::uint8_t* in, std::uint8_t* out, int width, std::int64_t radius,
             const Divider<Sum>& divider) {
    typename Wide<Sum>::Lanes sum;
    startingSum<Sum>(sum, in, 4, width, radius);
    const std::int64_t last = width - 1;
    for (std::int64_t i = 0; i < width; ++i) {
        divider.store(sum, out + i * 4);
        const std::int64_t added = std::min(i + radius + 1, last);
        const std::int64_t removed = std::max<std::int64_t>(i - radius, 0);
        slide<Sum>(sum, in + added * 4, in + removed * 4);
    }
}

// All columns at once: one row of running sums walks down the image.
template <class Sum>
void blurColumns(const std::uint8_t* in, std::uint8_t* out, int width, int height,
                 std::int64_t radius, const Divider<Sum>& divider) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<typename Wide<Sum>::Lanes> sums(static_cast<std::size_t>(width));
    for (std::size_t x = 0; x < sums.size(); ++x)
        startingSum<Sum>(sums[x], in + x * 4, rowBytes, height, radius);
    const std::int64_t last = height - 1;
    for (std::int64_t y = 0; y < height; ++y) {
        std::uint8_t* target = out + static_cast<std::size_t>(y) * rowBytes;
        const std::uint8_t* added =
            in + static_cast<std::size_t>(std::min(y + radius + 1, last)) * rowBytes;
        const std::uint8_t* removed =
            in + static_cast<std::size_t>(std::max<std::int64_t>(y - radius, 0)) * rowBytes;
        for (std::size_t x = 0; x < sums.size(); ++x) {
            divider.store(sums[x], target + x * 4);
            slide<Sum>(sums[x], added + x * 4, removed + x * 4);
        }
    }
}

template <class Sum>
void blurPasses(std::span<std::uint8_t> pixels, int width, int height, std::int64_t radius,
                int passes) {
    const Divider<Sum> divider(2 * radius + 1);
    std::vector<std::uint8_t> across(pixels.size());
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            const std::size_t offset = static_cast<std::size_t>(y) * rowBytes;
            blurRow<Sum>(pixels.data() + offset, across.data() + offset, width, radius, divider);
        }
        blurColumns<Sum>(across.data(), pixels.data(), width, height, radius, divider);
    }
}

} // namespace

void boxBlur(std::span<std::uint8_t> pixels, int width, int height, int radius, int passes) {
    if (width <= 0 || height <= 0 || radius < 1 || passes < 1)
        return;
    if (2 * static_cast<std::int64_t>(radius) + 1 <= largestNarrowWindow)
        blurPasses<std::int32_t>(pixels, width, height, radius, passes);
    else
        blurPasses<std::int64_t>(pixels, width, height, radius, passes);
}

} // namespace Vorel

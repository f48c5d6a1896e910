#include "images/BoxBlur.h"
#include "images/PixelLanes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vorel {

namespace {

// Window sums of up to 4095 bytes fit 32 bits, and floats divide them
// exactly (checked for every window and sum); wider windows sum in 64 bits
// and divide in doubles.
constexpr std::int64_t largestNarrowWindow = 4095;

// floor(sum / window) as (sum + 0.5) x (1 / window): the true quotient lies at
// least 0.5 / window from an integer, more than the rounding can move it.
template <class Sum, class Real>
Sum quotient(Sum sum, Real inverse) {
    return static_cast<Sum>((static_cast<Real>(sum) + static_cast<Real>(0.5)) * inverse);
}

// --- the horizontal step: along each row, the four channels in the lanes
// of one vector. Vectors go by reference: 64-bit lanes make them wider than
// the registers calls pass them in. ---

using NarrowLanes = PixelLanes;
using NarrowReals = PixelReals;
typedef std::int64_t WideLanes __attribute__((vector_size(32)));
typedef double WideReals __attribute__((vector_size(32)));

template <class Sum>
struct Lanes;
template <>
struct Lanes<std::int32_t> {
    using Vector = NarrowLanes;
    using Reals = NarrowReals;
};
template <>
struct Lanes<std::int64_t> {
    using Vector = WideLanes;
    using Reals = WideReals;
};

void widen(NarrowLanes& lanes, const std::uint8_t* pixel) {
    lanes = widenPixel(pixel);
}

void narrow(const NarrowLanes& lanes, std::uint8_t* pixel) {
    narrowPixel(lanes, pixel);
}

void widen(WideLanes& lanes, const std::uint8_t* pixel) {
    lanes = WideLanes{pixel[0], pixel[1], pixel[2], pixel[3]};
}

void narrow(const WideLanes& lanes, std::uint8_t* pixel) {
    for (int lane = 0; lane < 4; ++lane)
        pixel[lane] = static_cast<std::uint8_t>(lanes[lane]);
}

template <class Sum, class Real>
void blurRow(const std::uint8_t* in, std::uint8_t* out, int width, std::int64_t radius,
             Real inverse) {
    using Vector = typename Lanes<Sum>::Vector;
    using Reals = typename Lanes<Sum>::Reals;
    // The window around position 0: the first pixel radius + 1 times, the
    // next ones once, the last as often as the window reaches past it.
    const std::int64_t inside = std::min<std::int64_t>(radius, width - 1);
    Vector sum, pixel, leaving;
    widen(pixel, in);
    sum = pixel * static_cast<Sum>(radius + 1);
    for (std::int64_t i = 1; i <= inside; ++i) {
        widen(pixel, in + i * 4);
        sum += pixel;
    }
    widen(pixel, in + (width - 1) * 4);
    sum += pixel * static_cast<Sum>(radius - inside);
    const std::int64_t last = width - 1;
    const Real half = 0.5;
    for (std::int64_t i = 0; i < width; ++i) {
        // quotient(), lane by lane.
        const Reals mean = (__builtin_convertvector(sum, Reals) + half) * inverse;
        narrow(__builtin_convertvector(mean, Vector), out + i * 4);
        widen(pixel, in + std::min(i + radius + 1, last) * 4);
        widen(leaving, in + std::max<std::int64_t>(i - radius, 0) * 4);
        sum += pixel - leaving;
    }
}

// --- the vertical step: down every column at once, a row of running sums
// walking down the image; plain loops over a row's bytes, which the compiler
// vectorises. ---

template <class Sum>
void addRow(Sum* __restrict sums, const std::uint8_t* __restrict pixels, Sum times,
            std::size_t count) {
    for (std::size_t j = 0; j < count; ++j)
        sums[j] += static_cast<Sum>(pixels[j]) * times;
}

template <class Sum, class Real>
void emitRow(Sum* __restrict sums, std::uint8_t* __restrict out,
             const std::uint8_t* __restrict added, const std::uint8_t* __restrict removed,
             std::size_t count, Real inverse) {
    for (std::size_t j = 0; j < count; ++j) {
        out[j] = static_cast<std::uint8_t>(quotient(sums[j], inverse));
        sums[j] += static_cast<Sum>(added[j]) - static_cast<Sum>(removed[j]);
    }
}

template <class Sum, class Real>
void blurColumns(const std::uint8_t* in, std::uint8_t* out, std::vector<Sum>& sums, int width,
                 int height, std::int64_t radius, Real inverse, const std::stop_token& stop) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const auto row = [&](std::int64_t y) { return in + static_cast<std::size_t>(y) * rowBytes; };
    const std::int64_t inside = std::min<std::int64_t>(radius, height - 1);
    std::fill(sums.begin(), sums.end(), Sum{0});
    addRow<Sum>(sums.data(), row(0), static_cast<Sum>(radius + 1), rowBytes);
    for (std::int64_t y = 1; y <= inside; ++y)
        addRow<Sum>(sums.data(), row(y), 1, rowBytes);
    addRow<Sum>(sums.data(), row(height - 1), static_cast<Sum>(radius - inside), rowBytes);
    const std::int64_t last = height - 1;
    for (std::int64_t y = 0; y < height && !stop.stop_requested(); ++y)
        emitRow<Sum, Real>(sums.data(), out + static_cast<std::size_t>(y) * rowBytes,
                           row(std::min(y + radius + 1, last)),
                           row(std::max<std::int64_t>(y - radius, 0)), rowBytes, inverse);
}

template <class Sum, class Real>
void blurPasses(std::span<std::uint8_t> pixels, int width, int height, std::int64_t radius,
                int passes, const std::stop_token& stop) {
    const Real inverse = static_cast<Real>(1.0 / static_cast<double>(2 * radius + 1));
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> across(pixels.size());
    std::vector<Sum> sums(rowBytes);
    for (int pass = 0; pass < passes && !stop.stop_requested(); ++pass) {
        for (int y = 0; y < height && !stop.stop_requested(); ++y) {
            const std::size_t offset = static_cast<std::size_t>(y) * rowBytes;
            blurRow<Sum, Real>(pixels.data() + offset, across.data() + offset, width, radius,
                               inverse);
        }
        blurColumns<Sum, Real>(across.data(), pixels.data(), sums, width, height, radius,
                               inverse, stop);
    }
}

} // namespace

void boxBlur(std::span<std::uint8_t> pixels, int width, int height, int radius, int passes,
             std::stop_token stop) {
    if (width <= 0 || height <= 0 || radius < 1 || passes < 1)
        return;
    if (2 * static_cast<std::int64_t>(radius) + 1 <= largestNarrowWindow)
        blurPasses<std::int32_t, float>(pixels, width, height, radius, passes, stop);
    else
        blurPasses<std::int64_t, double>(pixels, width, height, radius, passes, stop);
}

int boxBlurPassesThatChange(const PixelView& image, int radius, int passes) {
    if (image.width <= 0 || image.height <= 0 || radius < 1 || passes < 1)
        return 0;
    const std::int64_t farthest = std::max(image.width, image.height) - 1;
    const std::int64_t passesPerLevel = (farthest + radius - 1) / radius;
    const std::size_t count =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    std::uint8_t least[4] = {255, 255, 255, 255};
    std::uint8_t largest[4] = {0, 0, 0, 0};
    for (const std::uint8_t* pixel = image.pixels; pixel != image.pixels + count * 4; pixel += 4)
        for (int channel = 0; channel < 4; ++channel) {
            least[channel] = std::min(least[channel], pixel[channel]);
            largest[channel] = std::max(largest[channel], pixel[channel]);
        }
    std::int64_t levels = 0;
    for (int channel = 0; channel < 4; ++channel)
        levels = std::max<std::int64_t>(levels, largest[channel] - least[channel]);
    return static_cast<int>(std::min<std::int64_t>(passes, levels * passesPerLevel));
}

} // namespace Vorel

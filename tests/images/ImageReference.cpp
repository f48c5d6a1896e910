/*
 * Computes gradients, resizing, box blur and two perceptual hashes directly from their formulas,
 * one pixel at a time. Images are tightly packed rows of four bytes per pixel, and buffer sizes
 * are not checked against the given dimensions. Gradient clamps and sorts its stops before
 * sampling them per pixel. Both hashes start from the same interpolated grey grid, which phash
 * also passes through a cosine transform. The functions share no state.
 */
#include "ImageReference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ImageReference {

namespace {

// NaN fails the first comparison and becomes 0.
float clamp01(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// Expects stops sorted by offset. Positions outside the stops take the nearest end colour, and an
// empty list gives opaque black.
std::vector<float> sample(const std::vector<Stop>& stops, float t) {
    if (stops.empty())
        return {0, 0, 0, 1};
    if (stops.size() == 1 || t <= stops.front().offset)
        return {stops.front().r, stops.front().g, stops.front().b, stops.front().a};
    if (t >= stops.back().offset)
        return {stops.back().r, stops.back().g, stops.back().b, stops.back().a};
    // The first stop at or beyond t closes the segment. Between offsets 0.2 and 0.6, t = 0.3 gives
    // f = 0.25, a quarter of the way to the second colour.
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].offset) {
            const Stop& p = stops[i - 1];
            const Stop& s = stops[i];
            float f = 0;
            if (s.offset - p.offset > 0)
                f = (t - p.offset) / (s.offset - p.offset);
            return {p.r + (s.r - p.r) * f, p.g + (s.g - p.g) * f, p.b + (s.b - p.b) * f,
                    p.a + (s.a - p.a) * f};
        }
    }
    return {};
}

// Positions outside the line repeat its edge pixel. The index is 64-bit so that adding a large
// radius cannot overflow.
int clampIndex(long long i, int n) {
    return static_cast<int>(std::min<long long>(std::max<long long>(i, 0), n - 1));
}

// One step of the box blur along every line: `line(l, i)` is the byte offset
// of position i of line l.
template <class Offset>
void blurStep(const Pixels& in, Pixels& out, int lines, int n, int radius, Offset offset) {
    // The window holds 2 * radius + 1 samples, and the division by k further down truncates.
    const long long k = 2LL * radius + 1;
    for (int l = 0; l < lines; ++l)
        for (int c = 0; c < 4; ++c) {
            long long sum = 0;
            // Fills the window for position 0, with the edge pixel standing in for positions
            // before the line. For 10, 20, 30 and radius 1 the sum is 10 + 10 + 20 = 40, which
            // stores 13.
            for (long long p = -radius; p <= radius; ++p)
                sum += in[offset(l, clampIndex(p, n)) + c];
            for (int i = 0; i < n; ++i) {
                out[offset(l, i) + c] = static_cast<std::uint8_t>(sum / k);
                // Slides the window by one: the entering sample is added and the leaving one
                // subtracted. In the example, 40 + 30 - 10 = 60 stores 20 next. The leaving sample
                // lies behind i, so in and out must be different buffers.
                sum += in[offset(l, clampIndex(static_cast<long long>(i) + radius + 1, n)) + c] -
                       in[offset(l, clampIndex(static_cast<long long>(i) - radius, n)) + c];
            }
        }
}

// Rec. 601 luma weights, which sum to 1; alpha is ignored.
double grey(const Pixels& image, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return 0.299 * image[i] + 0.587 * image[i + 1] + 0.114 * image[i + 2];
}

} // namespace

// Returns RGBA bytes with colour premultiplied by alpha, or nullopt for an unknown type or
// unusable geometry. Coordinates in values are fractions of the width and height. Linear takes a
// start and an end point. Radial takes centre and radius; with five or more values the fourth and
// fifth replace the centre, and a sixth is an inner radius.
std::optional<Pixels> gradient(const std::string& type, int width, int height,
                               std::vector<Stop> stops, const std::vector<float>& values,
                               const char* spread) {
    for (Stop& s : stops)
        s = {clamp01(s.offset), clamp01(s.r), clamp01(s.g), clamp01(s.b), clamp01(s.a)};
    std::sort(stops.begin(), stops.end(),
              [](const Stop& a, const Stop& b) { return a.offset < b.offset; });
    // A std::string may not be built from a null pointer, so null becomes an empty name. Names not
    // listed below clamp at the ends.
    const std::string spreadName = spread ? spread : "";
    const int mode = spreadName == "repeat" ? 1
                     : spreadName == "reflect" || spreadName == "mirror" ? 2
                                                                         : 0;
    // Defaults for short value lists. Linear runs along the diagonal, t = (u + v) / 2, and radial
    // grows from the middle to reach 1 at the midpoints of the sides.
    float x0 = 0, y0 = 0, dx = 1, dy = 1, L = 2, ox = 0.5f, oy = 0.5f, inner = 0, span = 0.5f;
    const std::size_t n = values.size();
    if (type == "linear") {
        if (n >= 4) {
            x0 = values[0];
            y0 = values[1];
            dx = values[2] - values[0];
            dy = values[3] - values[1];
            // L is the squared length: dividing the projection by it gives 0 at the start point
            // and 1 at the end point. Coinciding points would divide by zero and are refused.
            L = dx * dx + dy * dy;
            if (L <= 1e-8f)
                return std::nullopt;
        }
    } else if (type == "radial") {
        if (n >= 3) {
            const float radius = values[2];
            if (radius <= 1e-8f)
                return std::nullopt;
            ox = values[0];
            oy = values[1];
            span = radius;
            if (n == 5) {
                ox = values[3];
                oy = values[4];
                span = std::max(radius, 1e-8f);
            } else if (n >= 6) {
                ox = values[3];
                oy = values[4];
                inner = values[5];
                // The gradient runs from the inner circle to the outer one: with radius 0.5 and
                // inner 0.1, distance 0.3 gives t = 0.5. The lower bound keeps the divisor
                // positive when inner reaches the radius.
                span = std::max(radius - inner, 1e-8f);
            }
        }
    } else {
        return std::nullopt;
    }
    Pixels out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The half puts the sample at the pixel's centre, so a width of 4 samples 0.125,
            // 0.375, 0.625 and 0.875.
            const float u = (x + 0.5f) / width;
            const float v = (y + 0.5f) / height;
            float t = type == "linear"
                          ? ((u - x0) * dx + (v - y0) * dy) / L
                          : (std::sqrt((u - ox) * (u - ox) + (v - oy) * (v - oy)) - inner) / span;
            if (mode == 0) {
                t = clamp01(t);
            } else if (mode == 1) {
                // Repeat keeps the fraction. fmod keeps the sign of t, so -0.25 needs the added 1
                // to become 0.75.
                t = std::fmod(t, 1.0f);
                if (t < 0)
                    t += 1.0f;
            } else {
                // Reflect has a period of 2 and folds the second half back: 1.25 becomes 0.75, and
                // -0.25 becomes 1.75 and then 0.25.
                t = std::fmod(t, 2.0f);
                if (t < 0)
                    t += 2.0f;
                if (t > 1)
                    t = 2.0f - t;
            }
            // Stops are blended with straight alpha and multiplied by it only afterwards. Full red
            // at alpha 0.5 gives 127.5, rounded to 128.
            const std::vector<float> c = sample(stops, t);
            const float A = clamp01(c[3]);
            for (int i = 0; i < 3; ++i)
                out.push_back(static_cast<std::uint8_t>(clamp01(clamp01(c[i]) * A) * 255 + 0.5f));
            out.push_back(static_cast<std::uint8_t>(clamp01(A) * 255 + 0.5f));
        }
    return out;
}

Pixels resize(const Pixels& source, int sw, int sh, int width, int height) {
    Pixels out(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Maps pixel centres onto each other. Shrinking 4 columns to 2 samples at 0.5 and 2.5,
            // midway between two source pixels.
            const float sy = (static_cast<float>(sh) / height) * (y + 0.5f) - 0.5f;
            const float sx = (static_cast<float>(sw) / width) * (x + 0.5f) - 0.5f;
            // Enlarging gives slightly negative positions at the top and left, such as -0.25 from
            // 2 to 4 pixels. Those keep index 0 and weight 0, the plain edge pixel.
            int r0 = 0, c0 = 0;
            float fy = 0, fx = 0;
            if (sy >= 0) {
                r0 = static_cast<int>(sy);
                fy = sy - r0;
            }
            if (sx >= 0) {
                c0 = static_cast<int>(sx);
                fx = sx - c0;
            }
            // On the last row or column the neighbour is the pixel itself, which keeps the read
            // inside the image.
            const int r1 = r0 + 1 >= sh ? r0 : r0 + 1;
            const int c1 = c0 + 1 >= sw ? c0 : c0 + 1;
            for (int c = 0; c < 4; ++c) {
                auto p = [&](int r, int col) {
                    return static_cast<float>(source[(static_cast<std::size_t>(r) * sw + col) * 4 + c]);
                };
                // The four weights sum to 1, and the added 0.5 makes the truncation below round to
                // nearest.
                const float value = p(r0, c0) * ((1 - fx) * (1 - fy)) + p(r0, c1) * (fx * (1 - fy)) +
                                    p(r1, c0) * ((1 - fx) * fy) + p(r1, c1) * (fx * fy) + 0.5f;
                const int byte = static_cast<int>(value);
                out[(static_cast<std::size_t>(y) * width + x) * 4 + c] =
                    static_cast<std::uint8_t>(std::clamp(byte, 0, 255));
            }
        }
    return out;
}

// Every pass blurs rows into second and columns back into work, so the result always ends in work.
// With no passes the source comes back unchanged.
Pixels blur(const Pixels& source, int width, int height, int radius, int passes) {
    Pixels work = source;
    Pixels second(source.size());
    const auto rowOffset = [&](int row, int i) {
        return (static_cast<std::size_t>(row) * width + i) * 4;
    };
    const auto columnOffset = [&](int column, int i) {
        return (static_cast<std::size_t>(i) * width + column) * 4;
    };
    for (int pass = 0; pass < passes; ++pass) {
        blurStep(work, second, height, width, radius, rowOffset);
        // Width and height swap roles here, since each column is now a line of height pixels.
        blurStep(second, work, width, height, radius, columnOffset);
    }
    return work;
}

// Samples the grey image bilinearly at the centres of a rows by columns grid, returned row by row.
std::vector<double> greyGrid(const Pixels& image, int width, int height, int rows, int columns) {
    std::vector<double> grid;
    for (int j = 0; j < rows; ++j)
        for (int k = 0; k < columns; ++k) {
            const double sy = (j + 0.5) * (static_cast<double>(height) / rows) - 0.5;
            // When the grid is finer than the image, the first positions fall below 0. The index
            // is raised to 0 and the clamped weight becomes 0.
            const int y0 = std::max(static_cast<int>(std::floor(sy)), 0);
            const int y1 = std::min(y0 + 1, height - 1);
            const double wy = std::clamp(sy - y0, 0.0, 1.0);
            const double sx = (k + 0.5) * (static_cast<double>(width) / columns) - 0.5;
            const int x0 = std::max(static_cast<int>(std::floor(sx)), 0);
            const int x1 = std::min(x0 + 1, width - 1);
            const double wx = std::clamp(sx - x0, 0.0, 1.0);
            // Interpolated along x on both rows, then along y: the bilinear
            // sum, evaluated so that equal neighbours give their value.
            const double top = grey(image, width, x0, y0) +
                               (grey(image, width, x1, y0) - grey(image, width, x0, y0)) * wx;
            const double bottom = grey(image, width, x0, y1) +
                                  (grey(image, width, x1, y1) - grey(image, width, x0, y1)) * wx;
            grid.push_back(top + (bottom - top) * wy);
        }
    return grid;
}

// Expects a 32 by 32 grid and keeps only the 8 by 8 lowest frequencies. The factors are sqrt(1/32)
// and sqrt(2/32), the orthonormal scaling. The horizontal frequency u selects the group of eight
// in the result.
std::vector<double> dct(const std::vector<double>& G) {
    const auto c = [](int k) { return k == 0 ? 0.1767766952966369 : 0.25; };
    std::vector<double> D(64);
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            double sum = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    sum += G[y * 32 + x] * std::cos((2 * x + 1) * u * M_PI / 64) *
                           std::cos((2 * y + 1) * v * M_PI / 64);
            D[8 * u + v] = c(u) * c(v) * sum;
        }
    return D;
}

std::uint64_t phash(const Pixels& image, int width, int height) {
    const std::vector<double> D = dct(greyGrid(image, width, height, 32, 32));
    // The first coefficient reflects overall brightness and is left out. Of the 63 others, sorted
    // index 31 is the exact middle.
    std::vector<double> ac(D.begin() + 1, D.end());
    std::sort(ac.begin(), ac.end());
    const double median = ac[31];
    std::uint64_t hash = 0;
    // Coefficient i sets bit 63 - i, so the top bit stays 0. The comparison is strict, which
    // allows at most 31 set bits.
    for (int i = 1; i < 64; ++i)
        if (D[i] > median)
            hash |= 1ULL << (63 - i);
    return hash;
}

std::uint64_t dhash(const Pixels& image, int width, int height) {
    // Nine columns give eight neighbouring pairs per row, 64 bits in all.
    const std::vector<double> G = greyGrid(image, width, height, 8, 9);
    std::uint64_t hash = 0;
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k)
            if (G[j * 9 + k] > G[j * 9 + k + 1])
                hash |= 1ULL << (63 - (8 * j + k));
    return hash;
}

} // namespace ImageReference

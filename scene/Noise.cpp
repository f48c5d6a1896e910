/*
 * Computes repeatable 2D noise from a seed and a pair of coordinates. Sampling scales and wraps
 * the coordinates, then adds up octaves of one of four lattice functions, which draw their
 * pseudo-random values by hashing integer cells with the seed. Configuring comes first, because it
 * derives the normalising factor that keeps the octave sum in range from the octave count and the
 * gain.
 */
#include "scene/Noise.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Vorel {

namespace {

constexpr std::uint32_t primeX = 501125321u;
constexpr std::uint32_t primeY = 1136930381u;

// Far beyond any animation time; keeps lattice indices within 64 bits.
constexpr double coordinateWrap = 1.0e9;

std::uint32_t hash(std::int32_t seed, std::int64_t cellX, std::int64_t cellY) {
    // Cell indices are cut to 32 bits, negative ones wrapping, and the unsigned products overflow
    // by design.
    std::uint32_t h = static_cast<std::uint32_t>(seed) ^
                      (static_cast<std::uint32_t>(cellX) * primeX) ^
                      (static_cast<std::uint32_t>(cellY) * primeY);
    h *= 0x27d4eb2du;
    // Multiplication carries changes only towards higher bits, so the high half is folded back
    // into the low bits.
    return h ^ (h >> 15);
}

// Uniform in [-1, 1].
double unitValue(std::uint32_t h) {
    // 0 gives -1, and the largest hash, 4294967295, is divided to 2 and gives 1.
    return static_cast<double>(h) / 2147483647.5 - 1.0;
}

struct Gradient {
    double x;
    double y;
};

// The square root of one half, which gives the diagonal gradients the same length of 1 as the axis
// ones. Perlin noise also divides by it.
constexpr double diagonal = 0.7071067811865476;
constexpr std::array<Gradient, 8> gradients{{{1, 0},
                                             {diagonal, diagonal},
                                             {0, 1},
                                             {-diagonal, diagonal},
                                             {-1, 0},
                                             {-diagonal, -diagonal},
                                             {0, -1},
                                             {diagonal, -diagonal}}};

double gradientDot(std::uint32_t h, double dx, double dy) {
    // Bits 8 to 10 choose the gradient; a hash of 0x300 picks entry 3, which points to (-diagonal,
    // diagonal).
    const Gradient& g = gradients[(h >> 8) & 7u];
    return g.x * dx + g.y * dy;
}

double quintic(double t) {
    // Maps 0 to 0, 0.5 to 0.5 and 1 to 1, with first and second derivatives of zero at both ends,
    // so neighbouring cells join without a crease.
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

double hermite(double t) {
    // Cheaper than the quintic: only the first derivative vanishes at the ends.
    return t * t * (3.0 - 2.0 * t);
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

double simplex(std::int32_t seed, double x, double y) {
    const double skew = 0.5 * (std::sqrt(3.0) - 1.0);
    const double unskew = (3.0 - std::sqrt(3.0)) / 6.0;
    // Skewing turns the triangular grid into unit squares, so floor finds the cell; unskewing its
    // corner gives the offset inside it. For (1, 1), s is about 0.732, the cell is (1, 1), and x0
    // and y0 are both about 0.423.
    const double s = (x + y) * skew;
    const double i = std::floor(x + s);
    const double j = std::floor(y + s);
    const double t = (i + j) * unskew;
    const double x0 = x - (i - t);
    const double y0 = y - (j - t);
    // The diagonal cuts the skewed square into two triangles, and this picks the middle corner: an
    // offset of (0.3, 0.1) uses (1, 0), while (0.1, 0.3) uses (0, 1).
    const bool lower = x0 > y0;
    const std::array<double, 3> offsetX{0.0, lower ? 1.0 : 0.0, 1.0};
    const std::array<double, 3> offsetY{0.0, lower ? 0.0 : 1.0, 1.0};
    double sum = 0.0;
    for (std::size_t corner = 0; corner < 3; ++corner) {
        // Each unit step in the skewed grid shifts the real offset by unskew on both axes. The
        // corners lie 0, 1 and 2 steps away, so the corner number serves as the step count.
        const double dx = x0 - offsetX[corner] + unskew * static_cast<double>(corner);
        const double dy = y0 - offsetY[corner] + unskew * static_cast<double>(corner);
        const double falloff = 0.5 - dx * dx - dy * dy;
        // A corner reaches only as far as the square root of one half; beyond that a negative
        // falloff raised to the fourth power would wrongly add to the sum.
        if (falloff > 0.0) {
            const auto cellX = static_cast<std::int64_t>(i + offsetX[corner]);
            const auto cellY = static_cast<std::int64_t>(j + offsetY[corner]);
            const double f2 = falloff * falloff;
            sum += f2 * f2 * gradientDot(hash(seed, cellX, cellY), dx, dy);
        }
    }
    // Unit gradients peak near 1/99.2 of the falloff sum.
    return sum * 99.2;
}

double perlin(std::int32_t seed, double x, double y) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto cx = static_cast<std::int64_t>(fx);
    const auto cy = static_cast<std::int64_t>(fy);
    const double dx = x - fx;
    const double dy = y - fy;
    // Each corner contributes its gradient dotted with the offset from that corner, so the noise
    // is 0 on lattice points.
    const double top = lerp(gradientDot(hash(seed, cx, cy), dx, dy),
                            gradientDot(hash(seed, cx + 1, cy), dx - 1.0, dy), quintic(dx));
    const double bottom = lerp(gradientDot(hash(seed, cx, cy + 1), dx, dy - 1.0),
                               gradientDot(hash(seed, cx + 1, cy + 1), dx - 1.0, dy - 1.0),
                               quintic(dx));
    // Unit gradients reach at most sqrt(1/2) in two dimensions.
    return lerp(top, bottom, quintic(dy)) / diagonal;
}

double value(std::int32_t seed, double x, double y) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto cx = static_cast<std::int64_t>(fx);
    const auto cy = static_cast<std::int64_t>(fy);
    const double tx = hermite(x - fx);
    const double top = lerp(unitValue(hash(seed, cx, cy)), unitValue(hash(seed, cx + 1, cy)), tx);
    const double bottom =
        lerp(unitValue(hash(seed, cx, cy + 1)), unitValue(hash(seed, cx + 1, cy + 1)), tx);
    return lerp(top, bottom, hermite(y - fy));
}

// Squared distance to the nearest feature point, one point per cell, mapped
// from [0, 2] onto [-1, 1].
double cellular(std::int32_t seed, double x, double y) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    // The point in the sample's own cell is at most a squared distance of 2 away, so this start
    // never wins wrongly and the result stays within 1.
    double nearest = 2.0;
    // The neighbours are searched too, because a point just across a cell border can be nearer
    // than the cell's own.
    for (int oy = -1; oy <= 1; ++oy) {
        for (int ox = -1; ox <= 1; ++ox) {
            const auto cx = static_cast<std::int64_t>(fx) + ox;
            const auto cy = static_cast<std::int64_t>(fy) + oy;
            const std::uint32_t h = hash(seed, cx, cy);
            const double px = fx + ox + (unitValue(h) + 1.0) * 0.5;
            // Multiplying the hash again gives y a value of its own; reusing it would put all
            // points on their cells' diagonals.
            const double py = fy + oy + (unitValue(h * 0x9e3779b9u) + 1.0) * 0.5;
            nearest = std::min(nearest, (px - x) * (px - x) + (py - y) * (py - y));
        }
    }
    return nearest - 1.0;
}

double wrapped(double coordinate) {
    // fmod keeps the sign and turns an infinite coordinate into NaN, which sample then rejects.
    return std::abs(coordinate) > coordinateWrap ? std::fmod(coordinate, coordinateWrap)
                                                 : coordinate;
}

} // namespace

std::optional<Noise::Type> Noise::typeFromKey(std::int32_t value) {
    // Key values are not the enumerators' numbers: 2 selects Cellular, which is 1 in Type, so a
    // plain cast would choose wrongly.
    switch (value) {
    case 0:
        return Type::OpenSimplex2;
    case 2:
        return Type::Cellular;
    case 3:
        return Type::Perlin;
    case 4:
    case 5:
        return Type::Value;
    default:
        return std::nullopt;
    }
}

void Noise::configure(const Settings& settings) {
    settings_ = settings;
    settings_.octaves = std::clamp(settings.octaves, 0, maxOctaves);
    float amplitude = 1.0f;
    float total = 0.0f;
    for (std::int32_t i = 0; i < settings_.octaves; ++i) {
        // The absolute value matters for a negative gain, whose amplitudes would otherwise cancel
        // out in the total.
        total += std::abs(amplitude);
        amplitude *= settings_.gain;
    }
    // Three octaves at a gain of 0.5 add up to 1.75, so each is scaled by 1 / 1.75. No octaves, or
    // a total that overflows, give 0 and thus silent noise.
    bounding_ = total > 0.0f && std::isfinite(total) ? 1.0f / total : 0.0f;
}

float Noise::single(std::int32_t seed, double x, double y) const {
    switch (settings_.type) {
    case Type::Cellular:
        return static_cast<float>(cellular(seed, x, y));
    case Type::Perlin:
        return static_cast<float>(perlin(seed, x, y));
    case Type::Value:
        return static_cast<float>(value(seed, x, y));
    case Type::OpenSimplex2:
        break;
    }
    return static_cast<float>(simplex(seed, x, y));
}

float Noise::sample(float x, float y) const {
    double px = wrapped(static_cast<double>(x) * settings_.frequency);
    double py = wrapped(static_cast<double>(y) * settings_.frequency);
    if (!std::isfinite(px) || !std::isfinite(py)) {
        return 0.0f;
    }
    double sum = 0.0;
    double amplitude = bounding_;
    std::int32_t seed = settings_.seed;
    for (std::int32_t octave = 0; octave < settings_.octaves; ++octave) {
        // Clamped per octave, because the simplex scale is approximate and may slightly overshoot
        // 1.
        sum += std::clamp(single(seed, px, py), -1.0f, 1.0f) * amplitude;
        // Each octave gets its own seed so that the layers do not repeat one pattern; the unsigned
        // addition lets the largest seed wrap without signed overflow.
        seed = static_cast<std::int32_t>(static_cast<std::uint32_t>(seed) + 1u);
        px = wrapped(px * settings_.lacunarity);
        py = wrapped(py * settings_.lacunarity);
        amplitude *= settings_.gain;
    }
    return std::clamp(static_cast<float>(sum), -1.0f, 1.0f);
}

} // namespace Vorel

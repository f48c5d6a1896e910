#include "app/Random.h"

#include "app/FloatNarrowing.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <utility>

namespace Utility::Random {
namespace {

// The script thread and native modules may draw at the same time.
struct Generator {
    std::random_device device;
    std::mt19937 engine{device()};
    std::mutex mutex;
};

Generator& generator() {
    static Generator instance;
    return instance;
}

// Seeded before main; reached through generator() so that a draw from
// another static initialiser still finds it ready.
[[maybe_unused]] const Generator& seededAtStartup = generator();

std::uint32_t draw() {
    Generator& shared = generator();
    const std::lock_guard lock(shared.mutex);
    return static_cast<std::uint32_t>(shared.engine());
}

// Lemire's multiply-and-reject: exactly uniform in [0, range); a range of 0
// stands for the full 2^32 values.
std::uint32_t drawBelow(std::uint32_t range) {
    const std::uint32_t first = draw();
    if (range == 0) {
        return first;
    }
    std::uint64_t product = std::uint64_t{range} * first;
    if (static_cast<std::uint32_t>(product) < range) {
        const std::uint32_t threshold = (0u - range) % range;
        while (static_cast<std::uint32_t>(product) < threshold) {
            product = std::uint64_t{range} * draw();
        }
    }
    return static_cast<std::uint32_t>(product >> 32);
}

} // namespace

void seed(std::uint32_t value) {
    Generator& shared = generator();
    const std::lock_guard lock(shared.mutex);
    shared.engine.seed(value);
}

std::int32_t getInt(std::int32_t a, std::int32_t b) {
    if (b < a) {
        std::swap(a, b);
    }
    const auto low = static_cast<std::uint32_t>(a);
    const std::uint32_t range = static_cast<std::uint32_t>(b) - low + 1u;
    return static_cast<std::int32_t>(low + drawBelow(range));
}

float getFloat(float a, float b) {
    constexpr float largestBelowOne = 0x1.fffffep-1f;
    float unit = static_cast<float>(draw()) * 0x1p-32f;
    if (unit >= 1.0f) {
        unit = largestBelowOne;
    }
    // The span of finite bounds can overflow a float but not a double; the
    // clamp keeps rounding from carrying the value past b.
    const double span = static_cast<double>(b) - a;
    const double value = span * unit + a;
    return static_cast<float>(a <= b ? std::min(value, double{b}) : std::max(value, double{b}));
}

Angle getAngle(const Angle& base, float spreadDegrees) {
    const float offsetDegrees = getFloat(-spreadDegrees, spreadDegrees);
    const float offset = narrowToFloat(offsetDegrees / Angle::degreesPerRadian);
    return {1, offset + base.value};
}

} // namespace Utility::Random

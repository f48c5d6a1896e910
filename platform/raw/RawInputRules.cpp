/*
 * Turns raw device facts into the values the session works with: device ids, button numbers,
 * clamped pointer positions, scroll and cancel samples, and the compose locale. The functions keep
 * no state, so a result depends on the arguments alone. Output rectangles are half-open
 * throughout: clampToLayout keeps coordinates strictly below the far edge, the same edge that
 * layoutRectContains excludes.
 */
#include "platform/raw/RawInputRules.h"

#include "app/FloatNarrowing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tesk {

namespace {

constexpr std::uint32_t firstButtonCode = 272;
constexpr std::int32_t lastButtonNumber = 5;
constexpr double wheelUnitsPerNotch = 120.0;

// The largest float strictly below the rectangle's far edge, so that the
// clamped point stays inside the half-open rectangle.
float lastInside(std::int32_t origin, std::int32_t size) {
    const double edge = static_cast<double>(origin) + static_cast<double>(size);
    float inside = static_cast<float>(edge);
    // The cast can land on the edge or round past it, so step down until below it. For origin 0
    // and size 1920 the cast gives exactly 1920, and one step gives about 1919.9999.
    while (static_cast<double>(inside) >= edge) {
        inside = std::nextafter(inside, -std::numeric_limits<float>::infinity());
    }
    return inside;
}

double squaredDistance(Point a, Point b) {
    const double dx = static_cast<double>(a.x) - static_cast<double>(b.x);
    const double dy = static_cast<double>(a.y) - static_cast<double>(b.y);
    return dx * dx + dy * dy;
}

bool present(const char* value) {
    return value != nullptr && *value != '\0';
}

} // namespace

std::string rawDeviceId(const RawDeviceNaming& naming) {
    if (!naming.hasUdevDevice) {
        return naming.sysname;
    }
    const std::string& base = naming.idPath    ? *naming.idPath
                              : naming.sysPath ? *naming.sysPath
                                               : naming.sysname;
    return base + (naming.keyboard ? ":keyboard" : ":pointer");
}

std::int32_t rawButtonNumber(std::uint32_t code) {
    // The lower bound is tested first because the unsigned subtraction would wrap for smaller
    // codes. 273 gives 1; 280 is 8 past the first code and gives 5.
    if (code < firstButtonCode || code - firstButtonCode > lastButtonNumber) {
        return lastButtonNumber;
    }
    return static_cast<std::int32_t>(code - firstButtonCode);
}

Point clampToLayout(Point position, std::span<const OutputMetadata> outputs) {
    std::optional<Point> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const OutputMetadata& output : outputs) {
        // An output without an area would give std::clamp an upper bound below its lower one,
        // which is undefined.
        if (output.width <= 0 || output.height <= 0) {
            continue;
        }
        const Point candidate(
            std::clamp(position.x, static_cast<float>(output.x), lastInside(output.x, output.width)),
            std::clamp(position.y, static_cast<float>(output.y), lastInside(output.y, output.height)));
        const double distance = squaredDistance(position, candidate);
        // Strictly less, so the earlier output keeps a tie. A point already inside an output has
        // distance 0, which no later one can beat.
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best.value_or(position);
}

std::vector<Vorel::InputSample> rawScrollSamples(const Vorel::InputSample& base,
                                                 RawScrollSource source,
                                                 std::optional<double> horizontal,
                                                 std::optional<double> vertical) {
    Vorel::InputSample scroll = base;
    scroll.kind = Vorel::InputSample::Scroll;
    const bool wheel = source == RawScrollSource::Wheel;
    scroll.axisSource = wheel ? "wheel" : source == RawScrollSource::Finger ? "finger" : "continuous";
    scroll.deltaUnit = wheel ? "step" : "pixel";
    // A wheel value of 60 becomes 0.5 steps, while pixel values pass unscaled.
    const double scale = wheel ? 1.0 / wheelUnitsPerNotch : 1.0;
    scroll.delta = Point(narrowToFloat(horizontal.value_or(0.0) * scale),
                         narrowToFloat(vertical.value_or(0.0) * scale));
    std::uint32_t stopped = 0;
    if (!wheel) {
        // An empty optional never equals 0.0, so an axis the event lacks is not reported as
        // stopped. Bit 1 is horizontal and bit 2 vertical: a finger event with 0 and 5 yields a
        // scroll of (0, 5), then a stop with axes 1.
        stopped |= horizontal == 0.0 ? 1u : 0u;
        stopped |= vertical == 0.0 ? 2u : 0u;
    }
    std::vector<Vorel::InputSample> samples;
    if (scroll.delta.x != 0.0f || scroll.delta.y != 0.0f) {
        samples.push_back(scroll);
    }
    if (stopped != 0) {
        scroll.kind = Vorel::InputSample::AxisStop;
        scroll.axes = stopped;
        samples.push_back(scroll);
    }
    return samples;
}

bool layoutRectContains(const OutputMetadata& output, Point position) {
    const double x = position.x;
    const double y = position.y;
    // The sums are made in double, where adding a size to a far-out origin cannot overflow as it
    // could in int.
    return output.x <= x && x < static_cast<double>(output.x) + output.width && output.y <= y &&
           y < static_cast<double>(output.y) + output.height;
}

Vorel::InputSample rawCancelSample(std::string device, std::string pointerType, std::string reason) {
    Vorel::InputSample cancel;
    cancel.kind = Vorel::InputSample::Cancel;
    cancel.pointerId = std::string(1, '*');
    cancel.device = std::move(device);
    cancel.source = std::move(pointerType);
    cancel.hasPosition = false;
    cancel.cancelReason = std::move(reason);
    return cancel;
}

std::string composeLocale(const char* all, const char* ctype, const char* lang) {
    for (const char* value : {all, ctype, lang}) {
        if (present(value)) {
            return value;
        }
    }
    return "C";
}

} // namespace Tesk

/*
 * Gathers sums and maxima over a row of present attempts and prints them as averages and peaks.
 * The caller records each attempt, asks whether the period is complete and only then reports,
 * which keeps the elapsed time used as a divisor at 1000 ms or more.
 */
#include "compositor/RawFrameTiming.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

namespace Tesk {

namespace {

constexpr double periodMs = 1000.0;

void accumulate(double value, double& sum, double& maximum) {
    sum += value;
    maximum = std::max(maximum, value);
}

double average(double sum, std::uint32_t count) {
    return count == 0 ? 0.0 : sum / count;
}

} // namespace

void RawFrameTiming::record(bool success, double presentStartMs, double renderStartMs,
                            double renderEndMs) {
    // Zero means that no period has begun. The first attempt is not counted, but its success is
    // the start of the first interval.
    if (windowStartMs == 0.0) {
        windowStartMs = renderEndMs;
        if (success) {
            lastSuccessMs = renderEndMs;
        }
        return;
    }
    ++attempts;
    accumulate(std::max(0.0, renderEndMs - presentStartMs), tickSumMs, tickMaxMs);
    accumulate(renderEndMs - renderStartMs, renderSumMs, renderMaxMs);
    if (!success) {
        return;
    }
    ++successes;
    // Intervals run from success to success: successes at 1000 and 1033 with a failure at 1016
    // give one interval of 33 ms.
    if (lastSuccessMs > 0.0) {
        ++intervalCount;
        accumulate(renderEndMs - lastSuccessMs, intervalSumMs, intervalMaxMs);
    }
    lastSuccessMs = renderEndMs;
}

bool RawFrameTiming::periodComplete(double nowMs) const {
    return windowStartMs != 0.0 && nowMs - windowStartMs >= periodMs;
}

void RawFrameTiming::reportAndRestart(std::ostream& out, std::uint32_t windowId,
                                      const OutputMetadata& output, double nowMs) {
    const double elapsed = nowMs - windowStartMs;
    // std::fixed and the precision would otherwise stay set on the caller's stream.
    const auto flags = out.flags();
    const auto precision = out.precision();
    out << std::fixed << std::setprecision(2) << "[raw-frame-timing] window=" << windowId
        << " output=" << output.name << " mode-hz=" << output.refreshMilliHz / 1000.0
        << " submitted-fps=" << successes * 1000.0 / elapsed << " attempts=" << attempts
        << " failed=" << attempts - successes << " interval-ms(avg/max)="
        << average(intervalSumMs, intervalCount) << "/" << intervalMaxMs
        << " render-call-ms(avg/max)=" << average(renderSumMs, attempts) << "/" << renderMaxMs
        << " tick-to-submit-ms(avg/max)=" << average(tickSumMs, attempts) << "/" << tickMaxMs
        << '\n';
    out.flags(flags);
    out.precision(precision);
    // The reset clears every field, so the last success is put back to let the next interval span
    // the border between periods.
    const double lastSuccess = lastSuccessMs;
    *this = RawFrameTiming{};
    windowStartMs = nowMs;
    lastSuccessMs = lastSuccess;
}

} // namespace Tesk

/*
 * Paces frames on a grid of refresh periods: due() compares a time with nextMs_, which presented()
 * moves on after a frame.
 */
#include "platform/raw/PresentationSchedule.h"

#include <algorithm>
#include <cmath>

namespace Tesk {

namespace {

// Slack for times computed from sums of periods.
constexpr double epsilonMs = 1e-6;

double periodMs(std::int32_t refreshMilliHz) {
    return 1e6 / std::max(refreshMilliHz, std::int32_t{1});
}

} // namespace

bool PresentationSchedule::due(double nowMs) const {
    return !started_ || nextMs_ <= nowMs + epsilonMs;
}

void PresentationSchedule::presented(double nowMs, std::int32_t refreshMilliHz) {
    const double period = periodMs(refreshMilliHz);
    if (!started_) {
        nextMs_ = nowMs + period;
        started_ = true;
        return;
    }
    // With a 10 ms period, nextMs_ at 100 and a frame at 125, missed is 2 and nextMs_ becomes 130.
    const double missed = std::floor((std::max(nowMs - nextMs_, 0.0) + epsilonMs) / period);
    nextMs_ += (missed + 1.0) * period;
}

} // namespace Tesk

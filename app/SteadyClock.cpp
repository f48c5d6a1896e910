/*
 * Reads the steady clock as fractional milliseconds or whole nanoseconds; both count from the same
 * epoch, so they differ only in unit and rounding.
 */
#include "app/SteadyClock.h"

#include <chrono>

namespace Vorel {

double steadyNowMs() {
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(sinceEpoch).count();
}

int64_t steadyNowNs() {
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
}

} // namespace Vorel

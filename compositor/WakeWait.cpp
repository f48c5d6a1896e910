/*
 * Waits on one descriptor with poll, after turning a timeout in seconds into poll's whole
 * milliseconds.
 */
#include "compositor/WakeWait.h"

#include <poll.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <system_error>

namespace Tesk {

namespace {

constexpr int waitWithoutLimit = -1;

// Rounded up, so that a wait never ends before its deadline.
int pollTimeoutMs(std::optional<double> timeoutSeconds) {
    if (!timeoutSeconds) {
        return waitWithoutLimit;
    }
    // 0.0101 s becomes 11 ms here; truncation would give 10 and wake too early.
    const double milliseconds = std::ceil(*timeoutSeconds * 1000.0);
    // Written as a negation so that NaN also ends up here and does not wait.
    if (!(milliseconds > 0.0)) {
        return 0;
    }
    if (milliseconds >= static_cast<double>(INT_MAX)) {
        return std::isinf(milliseconds) ? waitWithoutLimit : INT_MAX;
    }
    return static_cast<int>(milliseconds);
}

} // namespace

void waitForReadable(int descriptor, std::optional<double> timeoutSeconds) {
    pollfd wake{descriptor, POLLIN, 0};
    if (poll(&wake, 1, pollTimeoutMs(timeoutSeconds)) < 0 && errno != EINTR) {
        throw std::system_error(errno, std::generic_category(), "Waiting for events failed");
    }
}

} // namespace Tesk

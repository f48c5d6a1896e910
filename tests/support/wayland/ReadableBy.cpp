/*
 * Waits on one descriptor with poll(), working out the time left afresh on each pass.
 */
#include "tests/support/wayland/ReadableBy.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace TeskTest {

bool readableBy(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Rounded up so that a last 0.4 ms polls for 1 ms instead of giving up early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd pfd{fd, POLLIN, 0};
        const int ready =
            poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

} // namespace TeskTest

/*
 * Polls one descriptor with a zero timeout, again if a signal interrupts it; a hang-up or error
 * without POLLIN gives false.
 */
#include "tests/support/raw/ReadableNow.h"

#include <poll.h>

#include <cerrno>

namespace TeskTest {

bool readableNow(int descriptor) {
    pollfd watched{descriptor, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&watched, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready == 1 && (watched.revents & POLLIN) != 0;
}

} // namespace TeskTest

#include "app/WriteAll.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace Tesk {

namespace {

// A non-blocking descriptor that is full (a slow terminal or pipe reader)
// takes the rest once the reader has made room, unless the limit runs out.
bool waitUntilWritable(int descriptor, const WaitLimit& waitLimit) {
    pollfd watched{descriptor, POLLOUT, 0};
    int ready = 0;
    do {
        const int timeoutMs = waitLimit ? waitLimit() : -1;
        if (waitLimit && timeoutMs <= 0) {
            return false;
        }
        ready = poll(&watched, 1, timeoutMs);
    } while ((ready < 0 && errno == EINTR) || (ready == 0 && waitLimit));
    return ready > 0 && (watched.revents & (POLLERR | POLLNVAL)) == 0;
}

} // namespace

bool writeAll(int descriptor, std::string_view text, const WriteCall& writeCall,
              const WaitLimit& waitLimit) {
    while (!text.empty()) {
        const ssize_t written = writeCall(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitUntilWritable(descriptor, waitLimit)) {
                return false;
            }
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace Tesk

/*
 * Polls a descriptor and gathers chunks until the writer closes it, a limit is reached or a call
 * fails. The deadline is fixed once at the start, so a sender that trickles bytes cannot stretch
 * it, while the pause limit starts anew with every wait. Whatever the end, the result keeps the
 * bytes gathered before it.
 */
#include "platform/wayland/PipeReader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr std::size_t sixteenMiB = 16u << 20;

} // namespace

const PipeReader::Limits PipeReader::clipboard{4096, sixteenMiB, std::chrono::seconds(5), 250};
const PipeReader::Limits PipeReader::drop{8192, sixteenMiB, std::chrono::seconds(5), -1};

PipeReader::PipeReader(const Limits& limits, TransferClock clock)
    : limits_(limits), clock_(std::move(clock)) {}

PipeReader::Result PipeReader::read(int fd) const {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    Result result;
    const auto deadline = clock_() + limits_.total;
    std::vector<uint8_t> chunk(limits_.chunkBytes);
    for (;;) {
        const auto remaining = duration_cast<milliseconds>(deadline - clock_()).count();
        if (remaining < 1) {
            result.end = End::timedOut;
            return result;
        }
        // The shorter limit names the end: with a pause of 250 and 3000 ms left, poll waits 250
        // and ends paused; with 100 ms left it waits 100 and ends timedOut.
        const bool pauseFirst = limits_.pauseMs >= 0 && limits_.pauseMs < remaining;
        const int timeoutMs = pauseFirst ? limits_.pauseMs
                                         : static_cast<int>(std::min<long long>(remaining, INT32_MAX));
        pollfd watched{fd, POLLIN, 0};
        const int ready = poll(&watched, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            result.end = ready < 0 ? End::failed : pauseFirst ? End::paused : End::timedOut;
            return result;
        }
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // Zero means that every write end is closed, the only end that counts as complete.
        if (got <= 0) {
            result.end = got == 0 ? End::complete : End::failed;
            return result;
        }
        // Checked before appending, so the result never exceeds maxBytes; exactly maxBytes still
        // passes.
        if (result.bytes.size() + static_cast<std::size_t>(got) > limits_.maxBytes) {
            result.end = End::tooLarge;
            return result;
        }
        result.bytes.insert(result.bytes.end(), chunk.begin(), chunk.begin() + got);
    }
}

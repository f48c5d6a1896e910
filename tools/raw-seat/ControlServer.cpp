// Serves the control's line protocol on the socket whose descriptor the
// environment names (TESK_RAW_SEAT_CONTROL_FD), from a thread of the
// library started when it is loaded, so that commands act while the
// product's main thread waits in poll, as kernel events would.

#include "tools/raw-seat/SeatControl.h"
#include "tools/vulkan-layer/TextFields.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr const char* controlVariable = "TESK_RAW_SEAT_CONTROL_FD";

bool writeAll(int descriptor, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = send(descriptor, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// Until the other end closes the socket or stops reading.
void answerUntilClosed(int descriptor) {
    std::string buffered;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        buffered.append(chunk, static_cast<size_t>(got));
        for (auto end = buffered.find('\n'); end != std::string::npos; end = buffered.find('\n')) {
            const std::string line = buffered.substr(0, end);
            buffered.erase(0, end + 1);
            const auto reply = TeskRawSeat::execute(line);
            if (!writeAll(descriptor, TeskRawSeat::replyText(reply) + "\n"))
                return;
        }
    }
}

__attribute__((constructor)) void startControl() {
    const char* value = std::getenv(controlVariable);
    if (!value)
        return;
    const auto descriptor = TeskVulkanLayer::parseDecimal32(value);
    // The product's own children must neither inherit the socket nor
    // serve whatever their descriptor of that number is.
    unsetenv(controlVariable);
    if (!descriptor || fcntl(static_cast<int>(*descriptor), F_SETFD, FD_CLOEXEC) != 0)
        return;
    std::thread(TeskRawSeat::serveControl, static_cast<int>(*descriptor)).detach();
}

} // namespace

void TeskRawSeat::serveControl(int descriptor) {
    answerUntilClosed(descriptor);
    close(descriptor);
}

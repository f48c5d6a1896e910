/*
 * Runs one pipe read on a detached thread and hands its result back through a future. The future's
 * validity is the whole state: valid from a successful start until take or wait empties it.
 */
#include "platform/wayland/DropTransfer.h"

#include <unistd.h>

#include <memory>

DropTransfer::~DropTransfer() {
    wait();
}

bool DropTransfer::start(int fd, TransferClock clock, const DetachedThread::Start& startThread) {
    if (pending()) {
        close(fd);
        return false;
    }
    // A promise can't be copied; sharing it keeps the lambda copyable.
    auto promise = std::make_shared<std::promise<PipeReader::Result>>();
    auto future = promise->get_future();
    const bool started = startThread([fd, promise, clock = std::move(clock)] {
        PipeReader::Result result = PipeReader(PipeReader::drop, clock).read(fd);
        // Closed before the result is set, so a ready future means the descriptor is gone.
        close(fd);
        promise->set_value(std::move(result));
    });
    if (!started) {
        close(fd);
        return false;
    }
    result_ = std::move(future);
    return true;
}

std::optional<PipeReader::Result> DropTransfer::take() {
    if (!pending() || result_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return std::nullopt;
    }
    // get() leaves the future invalid, so pending() turns false and a new read may start.
    return result_.get();
}

void DropTransfer::wait() {
    if (pending()) {
        result_.wait();
        result_ = {};
    }
}

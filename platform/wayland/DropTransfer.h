#pragma once

#include "platform/wayland/DetachedThread.h"
#include "platform/wayland/PipeReader.h"

#include <future>
#include <optional>

// The read of one drop's data on a thread of its own. The main thread only
// looks whether it has ended; nothing but cleanup waits for it.
class DropTransfer {
public:
    DropTransfer() = default;
    ~DropTransfer();
    DropTransfer(const DropTransfer&) = delete;
    DropTransfer& operator=(const DropTransfer&) = delete;

    // Reads fd (taken, closed by the reader) within the drop limits; false,
    // with fd closed, when no thread could start or a read is pending.
    bool start(int fd, TransferClock clock = steadyTransferTime,
               const DetachedThread::Start& startThread = DetachedThread::start);
    bool pending() const { return result_.valid(); }
    // The result once the read ended, without waiting; none before.
    std::optional<PipeReader::Result> take();
    // Waits for a pending read to end (at most its deadline) and drops it.
    void wait();

private:
    std::future<PipeReader::Result> result_;
};

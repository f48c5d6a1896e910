#pragma once

#include "platform/wayland/DetachedThread.h"
#include "platform/wayland/TransferClock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// Serves one paste or drag-data request: writes a copy of the bytes to the
// requester's descriptor on a thread of its own and closes it. A requester
// that stops reading is given up after the time limit, so no writer thread
// lives for ever.
class PipeWriter {
public:
    // Told whether every byte was written; runs on the writer thread.
    using Finished = std::function<void(bool written)>;

    static constexpr std::chrono::seconds timeLimit{10};

    // Takes fd; a thread that cannot start closes it at once.
    static void send(int fd, std::vector<uint8_t> bytes, Finished finished = {},
                     TransferClock clock = steadyTransferTime,
                     const DetachedThread::Start& start = DetachedThread::start);
    // The writer thread's work: writes within the time limit, with SIGPIPE
    // blocked, and closes fd.
    static bool write(int fd, const std::vector<uint8_t>& bytes, const TransferClock& clock);
};

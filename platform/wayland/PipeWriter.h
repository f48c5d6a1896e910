#pragma once

#include "platform/wayland/DetachedThread.h"
#include "platform/wayland/TransferClock.h"
#include "platform/wayland/WriterSlots.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// Serves one paste or drag-data request: writes a copy of the bytes to the
// requester's descriptor on a thread of its own and closes it. A requester
// that stops reading is given up after the time limit, so no writer thread
// lives for ever, and at most as many writers as the slots allow run at once.
class PipeWriter {
public:
    // Told whether every byte was written; runs on the writer thread.
    using Finished = std::function<void(bool written)>;

    static constexpr std::chrono::seconds timeLimit{10};

    // Takes fd; without a free slot, or when the thread cannot start, it is
    // closed at once and the request fails.
    static void send(int fd, std::vector<uint8_t> bytes, Finished finished = {},
                     TransferClock clock = steadyTransferTime,
                     const DetachedThread::Start& start = DetachedThread::start,
                     WriterSlots& slots = WriterSlots::process());
    // The writer thread's work: writes within the time limit, with SIGPIPE
    // blocked, and closes fd.
    static bool write(int fd, const std::vector<uint8_t>& bytes, const TransferClock& clock);
};

#pragma once

#include "platform/wayland/TransferClock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

// Reads what another client sends through a pipe, bounded in size and in
// total time, so that no sender can hold or flood the reader.
class PipeReader {
public:
    struct Limits {
        std::size_t chunkBytes;
        std::size_t maxBytes;
        std::chrono::milliseconds total;
        // A pause this long ends the read; negative: only the total limit.
        int pauseMs;
    };
    enum class End { complete, paused, tooLarge, timedOut, failed };
    struct Result {
        End end = End::failed;
        std::vector<uint8_t> bytes;
    };

    // A clipboard paste: ends after 250 ms without data.
    static const Limits clipboard;
    // A drop: only the end of the data completes it.
    static const Limits drop;

    explicit PipeReader(const Limits& limits, TransferClock clock = steadyTransferTime);
    // Reads fd until one of the ends; does not close fd.
    Result read(int fd) const;

private:
    Limits limits_;
    TransferClock clock_;
};

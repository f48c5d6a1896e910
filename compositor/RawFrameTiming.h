#pragma once

#include "compositor/OutputMetadata.h"

#include <cstdint>
#include <iosfwd>

namespace Tesk {

// Per-second statistics of one raw window's presents; all times are steady
// milliseconds.
struct RawFrameTiming {
    // Adds one present attempt. The first attempt only starts the period.
    void record(bool success, double presentStartMs, double renderStartMs, double renderEndMs);
    // The period has lasted a second by that time.
    bool periodComplete(double nowMs) const;
    // Writes the period's "[raw-frame-timing]" line, then starts the next
    // period at nowMs; the last success carries over.
    void reportAndRestart(std::ostream& out, std::uint32_t windowId,
                          const OutputMetadata& output, double nowMs);

    double windowStartMs = 0.0;
    double lastSuccessMs = 0.0;
    std::uint32_t attempts = 0;
    std::uint32_t successes = 0;
    std::uint32_t intervalCount = 0;
    double intervalSumMs = 0.0;
    double intervalMaxMs = 0.0;
    double renderSumMs = 0.0;
    double renderMaxMs = 0.0;
    double tickSumMs = 0.0;
    double tickMaxMs = 0.0;
};

} // namespace Tesk

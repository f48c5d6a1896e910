/*
 * Tracks one key and one due time, with key 0 meaning that nothing repeats.
 */
#include "platform/raw/RawKeyRepeat.h"

namespace Tesk {

void RawKeyRepeat::start(std::uint32_t key, double nowMs) {
    repeatKey = key;
    nextMs = nowMs + delayMs;
}

void RawKeyRepeat::release(std::uint32_t key) {
    if (key == repeatKey) {
        stop();
    }
}

std::optional<double> RawKeyRepeat::deadline() const {
    if (repeatKey == 0) {
        return std::nullopt;
    }
    return nextMs;
}

std::optional<std::uint32_t> RawKeyRepeat::take(double nowMs) {
    if (repeatKey == 0 || nowMs < nextMs) {
        return std::nullopt;
    }
    // Counted from now, not from the missed time: due at 400 but taken at 1000, the next falls at
    // 1040.
    nextMs = nowMs + intervalMs;
    return repeatKey;
}

} // namespace Tesk

#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace Tesk {

// Paces presentation retries after failed presents (of raw windows, and of
// lock windows' first frames): the delay doubles from 100 ms up to 1 s, and
// one success ends it.
class RawBackOff {
public:
    struct Entry {
        double retryAtMs = 0.0;
        std::uint32_t delayMs = 0;
    };

    // The window's back-off is still running at that steady time.
    bool waiting(std::uint32_t id, double nowMs) const;
    void succeeded(std::uint32_t id);
    // Starts or lengthens the back-off from that steady time.
    void failed(std::uint32_t id, double nowMs);
    std::optional<Entry> entry(std::uint32_t id) const;
    void erase(std::uint32_t id);
    void clear();

private:
    std::unordered_map<std::uint32_t, Entry> entries;
};

} // namespace Tesk

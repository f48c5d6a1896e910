#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace TeskVulkanLayer {

// A Vulkan time-out in nanoseconds turned into a point in time; UINT64_MAX
// never passes.
class Deadline {
public:
    explicit Deadline(uint64_t timeoutNs);

    bool passed() const;
    // What is left, as a Vulkan time-out (0 once passed).
    uint64_t remainingNs() const;
    // Blocks until notified or the deadline passes.
    void waitOn(std::condition_variable& condition, std::unique_lock<std::mutex>& lock) const;

private:
    using Clock = std::chrono::steady_clock;
    bool infinite_;
    Clock::time_point at_;
};

} // namespace TeskVulkanLayer

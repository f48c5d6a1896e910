/*
 * Turns a relative time-out into a fixed point on the steady clock, so that repeated waits share
 * one limit instead of each starting anew.
 */
#include "tools/vulkan-layer/Deadline.h"

#include <algorithm>
#include <limits>

namespace TeskVulkanLayer {
namespace {

// Far enough for any test, near enough not to overflow the clock.
constexpr uint64_t longestFiniteNs = uint64_t{1} << 62;

} // namespace

// Both members come from timeoutNs: the largest value sets the flag, and capping at 2^62 ns, about
// 146 years, keeps the sum within the clock's signed 64-bit range.
Deadline::Deadline(uint64_t timeoutNs)
    : infinite_(timeoutNs == std::numeric_limits<uint64_t>::max())
    , at_(Clock::now() + std::chrono::nanoseconds(std::min(timeoutNs, longestFiniteNs))) {}

bool Deadline::passed() const {
    return !infinite_ && Clock::now() >= at_;
}

uint64_t Deadline::remainingNs() const {
    if (infinite_)
        return std::numeric_limits<uint64_t>::max();
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(at_ - Clock::now());
    return left.count() > 0 ? static_cast<uint64_t>(left.count()) : 0;
}

// May also wake spuriously, so callers recheck their condition.
void Deadline::waitOn(std::condition_variable& condition,
                      std::unique_lock<std::mutex>& lock) const {
    if (infinite_)
        condition.wait(lock);
    else
        condition.wait_until(lock, at_);
}

} // namespace TeskVulkanLayer

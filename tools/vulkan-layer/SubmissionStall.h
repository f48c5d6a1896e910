#pragma once

#include "tools/vulkan-layer/DeviceDispatch.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace TeskVulkanLayer {

// Holds submissions of one device back on its queue, as a starved or busy
// GPU would: a held batch also waits for a value of the layer's own timeline
// semaphore, which a thread of the layer signals once the hold has passed.
// Holds pass in the order they were taken. Destruction (before the device
// goes) waits until every hold has passed, as a driver's own teardown waits
// for its queue.
class SubmissionStall {
public:
    // Throws std::runtime_error when the semaphore cannot be made.
    SubmissionStall(VkDevice device, const DeviceDispatch& next);
    ~SubmissionStall();
    SubmissionStall(const SubmissionStall&) = delete;
    SubmissionStall& operator=(const SubmissionStall&) = delete;

    VkSemaphore semaphore() const { return semaphore_; }
    // The value of `semaphore()` a batch submitted now waits for, to run no
    // sooner than `hold` from now.
    uint64_t hold(std::chrono::milliseconds hold);

private:
    using Clock = std::chrono::steady_clock;
    struct Hold {
        uint64_t value;
        Clock::time_point until;
    };

    void releaseHolds();

    VkDevice device_;
    const DeviceDispatch& next_;
    VkSemaphore semaphore_ = VK_NULL_HANDLE;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Hold> holds_;
    uint64_t lastValue_ = 0;
    bool stopping_ = false;
    std::thread releaser_;
};

} // namespace TeskVulkanLayer

/*
 * Pairs a timeline semaphore with one thread that signals it. Each hold gets the next semaphore
 * value and a deadline in a queue; the thread sleeps until the front deadline, then signals that
 * value. The mutex guards the queue, the last value and the stop flag.
 */
#include "tools/vulkan-layer/SubmissionStall.h"

#include <algorithm>
#include <stdexcept>

namespace TeskVulkanLayer {

SubmissionStall::SubmissionStall(VkDevice device, const DeviceDispatch& next)
    : device_(device)
    , next_(next) {
    VkSemaphoreTypeCreateInfo type{};
    type.sType = VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO;
    type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    VkSemaphoreCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    info.pNext = &type;
    if (!next_.createSemaphore || !next_.signalSemaphore || !next_.destroySemaphore ||
        next_.createSemaphore(device_, &info, nullptr, &semaphore_) != VK_SUCCESS)
        throw std::runtime_error("the stall's timeline semaphore could not be made");
    // Started last, because the thread uses the semaphore made above.
    releaser_ = std::thread([this] { releaseHolds(); });
}

SubmissionStall::~SubmissionStall() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The join comes before the semaphore is destroyed, since the thread signals it until the
    // queue is empty.
    changed_.notify_one();
    releaser_.join();
    next_.destroySemaphore(device_, semaphore_, nullptr);
}

uint64_t SubmissionStall::hold(std::chrono::milliseconds hold) {
    std::lock_guard lock(mutex_);
    // A later value signals the earlier ones too: it never passes before them.
    Clock::time_point until = Clock::now() + hold;
    // Deadlines never decrease: after a 100 ms hold taken at 0, a 20 ms hold taken at 10 ends at
    // 100, not at 30.
    if (!holds_.empty())
        until = std::max(until, holds_.back().until);
    holds_.push_back({++lastValue_, until});
    changed_.notify_one();
    return lastValue_;
}

void SubmissionStall::releaseHolds() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !holds_.empty(); });
        // An empty queue here means stopping, so the thread ends only once each hold has been
        // signalled.
        if (holds_.empty())
            return;
        // A copy, because the value is still needed after the entry is popped.
        const Hold next = holds_.front();
        // Stopping shortens no hold: the device waits for its queue.
        changed_.wait_until(lock, next.until, [&] { return Clock::now() >= next.until; });
        holds_.pop_front();
        VkSemaphoreSignalInfo signal{};
        signal.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SIGNAL_INFO;
        signal.semaphore = semaphore_;
        signal.value = next.value;
        // Unlocked so that hold() need not wait for the driver call. Only this thread pops, so the
        // values still go out in rising order.
        lock.unlock();
        next_.signalSemaphore(device_, &signal);
        lock.lock();
    }
}

} // namespace TeskVulkanLayer

/*
 * Tracks which presents of a swapchain have finished, so that a thread can wait for a present id.
 * A successful present gets a fence from an empty submit and joins a queue; a failed one is stored
 * with its result. Waiters share the work: one waits on the oldest fence with the mutex released,
 * while the others sleep until `changed_` is signalled and then look again. The mutex guards the
 * queue, the failures and the state flags.
 */
#include "tools/vulkan-layer/PresentTracker.h"

#include "tools/vulkan-layer/Deadline.h"
#include "tools/vulkan-layer/DeviceState.h"

namespace TeskVulkanLayer {

PresentTracker::PresentTracker(DeviceState& device)
    : device_(device) {}

// Only negative results are failures; VK_SUBOPTIMAL_KHR is positive, so such a present is tracked
// like a successful one.
void PresentTracker::presented(VkQueue queue, uint64_t id, VkResult result) {
    if (result < 0) {
        recordFailure(id, result);
        return;
    }
    VkFence fence = VK_NULL_HANDLE;
    VkResult submitted = device_.fences().acquire(fence);
    if (submitted == VK_SUCCESS) {
        // An empty batch: its fence signals once all earlier work on the queue is done.
        submitted = device_.next().queueSubmit(queue, 0, nullptr, fence);
        if (submitted != VK_SUCCESS)
            device_.fences().discard(fence);
    }
    if (submitted == VK_SUCCESS)
        record(id, fence);
    else
        recordFailure(id, submitted);
}

void PresentTracker::record(uint64_t id, VkFence fence) {
    VkResult collected;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back({id, fence});
        // Without a waiter nobody else retires finished presents.
        collected = fenceWaiterActive_ ? VK_SUCCESS : collectSignalled();
        changed_.notify_all();
    }
    // Done with the mutex free, as in the other callers of markLost; wakeAll locks the same mutex,
    // which a thread must not lock twice.
    if (collected == VK_ERROR_DEVICE_LOST)
        device_.markLost();
}

void PresentTracker::recordFailure(uint64_t id, VkResult result) {
    {
        std::lock_guard lock(mutex_);
        failures_[id] = result;
        surfaceLost_ = surfaceLost_ || result == VK_ERROR_SURFACE_LOST_KHR;
        changed_.notify_all();
    }
    if (result == VK_ERROR_DEVICE_LOST)
        device_.markLost();
}

VkResult PresentTracker::wait(uint64_t id, uint64_t timeoutNs) {
    const Deadline deadline(timeoutNs);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (const auto result = settled(id))
            return *result;
        // Each round retires one present. A lone waiter for id 7 with 5, 6 and 7 pending goes
        // round three times, all within the one deadline.
        if (!fenceWaiterActive_ && pendingCovers(id)) {
            const VkResult waited = waitOnOldestFence(lock, deadline.remainingNs());
            if (waited == VK_ERROR_DEVICE_LOST) {
                lock.unlock();
                device_.markLost();
                return waited;
            }
            if (waited != VK_SUCCESS)
                return waited;
            continue;
        }
        // Tested after settled, so even a zero timeout returns an answer that is already known.
        if (deadline.passed())
            return VK_TIMEOUT;
        deadline.waitOn(changed_, lock);
    }
}

// The answer for `id` when no more waiting can change it.
std::optional<VkResult> PresentTracker::settled(uint64_t id) const {
    if (device_.lost())
        return VK_ERROR_DEVICE_LOST;
    // Ids are cumulative: once 8 has finished, a wait for 6 succeeds.
    if (completed_ >= id)
        return VK_SUCCESS;
    if (const auto failure = failures_.find(id); failure != failures_.end())
        return failure->second;
    // A present already with the compositor still finishes.
    if (pendingCovers(id))
        return std::nullopt;
    if (surfaceLost_)
        return VK_ERROR_SURFACE_LOST_KHR;
    if (destroyed_ || retired_)
        return VK_ERROR_OUT_OF_DATE_KHR;
    // Nothing is known of this id yet; it may still be presented, so the caller keeps waiting.
    return std::nullopt;
}

// Looks only at the newest entry, which relies on ids rising. A pending 9 covers a wait for 7,
// since finishing 9 completes both.
bool PresentTracker::pendingCovers(uint64_t id) const {
    return !pending_.empty() && pending_.back().id >= id;
}

// The flag keeps other threads from retiring entries while the mutex is released. New presents
// join at the back, so the front is still the one waited on when completeOldest removes it.
VkResult PresentTracker::waitOnOldestFence(std::unique_lock<std::mutex>& lock, uint64_t timeoutNs) {
    fenceWaiterActive_ = true;
    VkFence fence = pending_.front().fence;
    lock.unlock();
    const VkResult result =
        device_.next().waitForFences(device_.handle(), 1, &fence, VK_TRUE, timeoutNs);
    lock.lock();
    fenceWaiterActive_ = false;
    if (result == VK_SUCCESS)
        completeOldest();
    // destroy leaves the fences alone while this wait is running, so the cleanup falls to this
    // thread.
    if (destroyed_)
        releasePending();
    changed_.notify_all();
    return result;
}

void PresentTracker::completeOldest() {
    const Pending oldest = pending_.front();
    pending_.pop_front();
    device_.fences().release(oldest.fence);
    if (oldest.id > completed_)
        completed_ = oldest.id;
    // A later present that finished answers for the failed ones before it.
    failures_.erase(failures_.begin(), failures_.upper_bound(completed_));
}

// Stops at the first fence that has not signalled, so presents are retired strictly in queue
// order.
VkResult PresentTracker::collectSignalled() {
    while (!pending_.empty()) {
        const VkResult status =
            device_.next().getFenceStatus(device_.handle(), pending_.front().fence);
        if (status != VK_SUCCESS)
            return status;
        completeOldest();
    }
    return VK_SUCCESS;
}

// What has finished stays done; the fences of the rest go back to the pool.
void PresentTracker::releasePending() {
    collectSignalled();
    for (const Pending& present : pending_)
        device_.fences().release(present.fence);
    pending_.clear();
}

// Pending presents stay queued and can still finish; only ids they do not cover become out of
// date.
void PresentTracker::retire() {
    std::lock_guard lock(mutex_);
    retired_ = true;
    changed_.notify_all();
}

void PresentTracker::destroy() {
    std::lock_guard lock(mutex_);
    destroyed_ = true;
    // A thread waiting on a fence gives the fences back itself.
    if (!fenceWaiterActive_)
        releasePending();
    changed_.notify_all();
}

// Changes no state itself: woken waiters call settled again, which sees a lost device.
void PresentTracker::wakeAll() {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

} // namespace TeskVulkanLayer

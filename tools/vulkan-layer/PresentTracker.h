#pragma once

#include <vulkan/vulkan_core.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace TeskVulkanLayer {

class DeviceState;

// The present ids of one swapchain, for an emulated vkWaitForPresentKHR. A
// present counts as done once vkQueuePresentKHR has returned (the image is
// with the compositor) and a fence submitted right after it on the same
// queue has signalled (everything rendered before it has finished).
class PresentTracker {
public:
    explicit PresentTracker(DeviceState& device);

    // The present of `id` on `queue` answered `result`.
    void presented(VkQueue queue, uint64_t id, VkResult result);
    VkResult wait(uint64_t id, uint64_t timeoutNs);
    // The swapchain was passed as oldSwapchain: ids never presented will not come.
    void retire();
    // The swapchain is gone: waiters wake with VK_ERROR_OUT_OF_DATE_KHR.
    void destroy();
    // Wakes the waiters so that they see a changed device state.
    void wakeAll();

private:
    struct Pending {
        uint64_t id;
        VkFence fence;
    };

    void record(uint64_t id, VkFence fence);
    void recordFailure(uint64_t id, VkResult result);
    std::optional<VkResult> settled(uint64_t id) const;
    bool pendingCovers(uint64_t id) const;
    VkResult waitOnOldestFence(std::unique_lock<std::mutex>& lock, uint64_t timeoutNs);
    void completeOldest();
    VkResult collectSignalled();
    void releasePending();

    DeviceState& device_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Pending> pending_;
    std::map<uint64_t, VkResult> failures_;
    uint64_t completed_ = 0;
    // One thread at a time waits on a fence; the others wait for it.
    bool fenceWaiterActive_ = false;
    bool surfaceLost_ = false;
    bool retired_ = false;
    bool destroyed_ = false;
};

} // namespace TeskVulkanLayer
